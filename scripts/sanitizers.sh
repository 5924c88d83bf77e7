# The sanitizer settings scripts/sanitize.sh and scripts/tsan.sh share; sourced by them, from the
# top of the tree.
# shellcheck shell=bash
# shellcheck disable=SC2034  # the variables are for the scripts that source this file

# ThreadSanitizer's compiler and linker flags. Without sibling calls every function of ours stays
# on the reported stacks.
tsan_flags="-fsanitize=thread -fno-omit-frame-pointer -fno-optimize-sibling-calls"
# The options every ThreadSanitizer run takes, to which each adds how a report ends it and where
# it goes. scripts/tsan.supp holds the one suppression, for glibc's registry of open semaphores,
# whose lock the sanitizer cannot see.
tsan_options="second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp"

# configure_sanitized BUILD TYPE COMPILE-FLAGS LINK-FLAGS [CMAKE-ARGS...]: the tree configured
# into BUILD as build type TYPE, every compile and link with the flags, without the benchmarks.
configure_sanitized() {
  local build=$1 type=$2 compile=$3 link=$4
  shift 4
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE="$type" -DEPUB_BENCHMARKS=OFF "$@" \
    -DCMAKE_C_FLAGS="$compile" -DCMAKE_CXX_FLAGS="$compile" \
    -DCMAKE_EXE_LINKER_FLAGS="$link" -DCMAKE_SHARED_LINKER_FLAGS="$link" -DCMAKE_MODULE_LINKER_FLAGS="$link" \
    >/dev/null
}

# Sets the array norandom to what runs a command without address randomisation, where that can
# be had (else to nothing): ThreadSanitizer's memory layout does not hold on kernels that
# randomise more bits of the addresses than it allows, and it stops at start-up there.
without_randomisation() {
  norandom=()
  if setarch "$(uname -m)" -R true 2>/dev/null; then norandom=(setarch "$(uname -m)" -R); fi
}
