#pragma once
// What a comparison found: equal, different and why, or that it could not be made and why.
#include <string>
#include <utility>

namespace epub {

enum class ComparisonOutcome {
    Equal,
    Different,  // message: why they are not equal
    Failed,     // message: why they could not be compared
};

struct ComparisonResult {
    ComparisonOutcome outcome = ComparisonOutcome::Failed;
    std::string message;

    static ComparisonResult equal() { return {ComparisonOutcome::Equal, {}}; }
    static ComparisonResult different(std::string why) { return {ComparisonOutcome::Different, std::move(why)}; }
    static ComparisonResult failed(std::string why) { return {ComparisonOutcome::Failed, std::move(why)}; }
    bool isEqual() const { return outcome == ComparisonOutcome::Equal; }
};

}  // namespace epub
