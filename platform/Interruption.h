#pragma once
// Whether the process has been asked to stop altogether: the user interrupted it, as against
// cancelling one export. Long operations ask at short intervals and unwind, removing what they
// made; the layer that knows the host tells, once, how to find out.
namespace platform {

using InterruptionCheck = bool (*)() noexcept;

// Installs the check; null (the default) means the process is never interrupted.
void setInterruptionCheck(InterruptionCheck check) noexcept;
// Cheap enough for every buffer of a copy.
bool interrupted() noexcept;

}  // namespace platform
