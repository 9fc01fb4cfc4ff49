#!/usr/bin/env bash
# Static analysis of the sources: clang-tidy over the shipped code (uninstall/,
# the Win32 binding in platform/ and the NSIS plugin in installer/plugin/)
# and over install-log (tools/install-log, its headers included, no function
# over 60 lines: tools/install-log/.clang-tidy), cppcheck over uninstall/,
# platform/ (the simulated Windows included), installer/plugin/ and
# install-log. Fails on any finding. Configures the host and clang builds
# when they have no compile_commands.json yet.
set -euo pipefail
cd "$(dirname "$0")/.."

# clang-tidy with the checks of .clang-tidy, each file with the flags of its
# build: the stage logic as the host build compiles it (host types), the
# Win32 binding as the clang build for 32-bit Windows compiles it.
for preset in host windows-i686-clang; do
  [ -f "build/$preset/compile_commands.json" ] || cmake --preset "$preset" >/dev/null
done
status=0
product=(uninstall/*.cpp)
echo "static-analysis: clang-tidy on ${#product[@]} files of uninstall/ (build/host)"
clang-tidy --quiet -p build/host "${product[@]}" || status=1

binding=(platform/win32_*.cpp installer/plugin/*.cpp)
echo "static-analysis: clang-tidy on ${#binding[@]} files of platform/ and installer/plugin/" \
     "(build/windows-i686-clang)"
clang-tidy --quiet -p build/windows-i686-clang "${binding[@]}" || status=1

# install-log as the host build compiles it; one clang-tidy a file, side by
# side (the tool's files take over a minute one after another).
tool=(tools/install-log/*.cpp)
echo "static-analysis: clang-tidy on ${#tool[@]} files of tools/install-log/ (build/host)"
printf '%s\0' "${tool[@]}" | xargs -0 -n 1 -P "$(nproc)" clang-tidy --quiet -p build/host || status=1

# cppcheck. Suppressed, and why:
#   cstyleCast          the Win32 constants (INVALID_HANDLE_VALUE, HKEY_*) are C casts
#   useStlAlgorithm     the product code uses no standard library by design
#   unusedStructMember  Win32 structures are laid out for the system, which reads
#                       and fills members that our code never names
#   missingIncludeSystem  system headers are not part of the analysis
#   constParameter      the simulated operations keep the Win32 signatures (LPSTARTUPINFOA...)
#   selfAssignment in sim_process.cpp: a deliberate write that proves the command
#                       line writable, as CreateProcessA requires
#   knownConditionTrueFalse in sim_text.cpp: a false positive (flag loop, then width digits)
echo "static-analysis: cppcheck on uninstall/, platform/ and installer/plugin/"
cppcheck --quiet --error-exitcode=1 --std=c++17 --language=c++ --inline-suppr \
  --enable=warning,style,performance,portability -I . \
  --suppress=cstyleCast --suppress=useStlAlgorithm --suppress=unusedStructMember \
  --suppress=missingIncludeSystem --suppress=constParameter \
  --suppress=selfAssignment:platform/sim/sim_process.cpp \
  --suppress=knownConditionTrueFalse:platform/sim/sim_text.cpp \
  uninstall platform installer/plugin || status=1

# install-log's own suppressions, and why:
#   useStlAlgorithm     the tool uses the standard library: these are a style's
#                       choice, a loop that stops early or fills one container
#                       read as plainly as the algorithm would
#   constParameter in log_ops.cpp: the bound operations keep the Win32 signatures
echo "static-analysis: cppcheck on tools/install-log/"
cppcheck --quiet --error-exitcode=1 --std=c++17 --language=c++ --inline-suppr \
  --enable=warning,style,performance,portability -I . \
  --suppress=missingIncludeSystem --suppress=useStlAlgorithm \
  --suppress=constParameter:tools/install-log/log_ops.cpp \
  tools/install-log/*.cpp || status=1

if [ "$status" -ne 0 ]; then
  echo "static-analysis: findings above" >&2
  exit 1
fi
echo "static-analysis: clean"
