#!/usr/bin/env bash
# Static analysis of the sources: clang-tidy over the shipped code (uninstall/
# and the Win32 binding in platform/), cppcheck over uninstall/ and platform/
# (the simulated Windows included). Fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."

# clang-tidy: the bug-finding groups, the static analyzer, CERT, performance,
# portability and a few readability checks that point at real mistakes.
# Disabled, and why:
#   bugprone-easily-swappable-parameters  the operations keep the Win32 signatures,
#                                         whose parameter order is not ours to change
#   performance-no-int-to-ptr             INVALID_HANDLE_VALUE and HKEY_LOCAL_MACHINE
#                                         are integers cast to handles by definition
#   bugprone-implicit-widening-of-multiplication-result
#                                         fires on constant buffer sizes (sizeof(ACL) +
#                                         3 * kAceSizeMax) that cannot overflow; the
#                                         product multiplies no sizes at run time
#   cert-dcl50-cpp                        wsprintfA is variadic in the Win32 API itself
#   misc-no-recursion                     (none in the product; kept off for the sim's
#                                         tree walks if it is ever analysed)
tidy_checks='-*,bugprone-*,cert-*,clang-analyzer-*,misc-*,performance-*,portability-*,'
tidy_checks+='readability-misleading-indentation,readability-redundant-*,'
tidy_checks+='readability-non-const-parameter,'
tidy_checks+='-bugprone-easily-swappable-parameters,-performance-no-int-to-ptr,'
tidy_checks+='-bugprone-implicit-widening-of-multiplication-result,-cert-dcl50-cpp,-misc-no-recursion'

status=0
product=(uninstall/*.cpp)
echo "static-analysis: clang-tidy on ${#product[@]} files of uninstall/ (host types)"
clang-tidy --quiet --warnings-as-errors='*' -checks="$tidy_checks" "${product[@]}" \
  -- -std=c++17 -I. -fno-exceptions || status=1

binding=(platform/win32_*.cpp)
echo "static-analysis: clang-tidy on ${#binding[@]} files of platform/ (i686-w64-mingw32)"
clang-tidy --quiet --warnings-as-errors='*' -checks="$tidy_checks" "${binding[@]}" \
  -- -std=c++17 -I. --target=i686-w64-mingw32 -DWIN32_LEAN_AND_MEAN -DNOMINMAX \
  -ffreestanding -fno-exceptions || status=1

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
echo "static-analysis: cppcheck on uninstall/ and platform/"
cppcheck --quiet --error-exitcode=1 --std=c++17 --language=c++ --inline-suppr \
  --enable=warning,style,performance,portability -I . \
  --suppress=cstyleCast --suppress=useStlAlgorithm --suppress=unusedStructMember \
  --suppress=missingIncludeSystem --suppress=constParameter \
  --suppress=selfAssignment:platform/sim/sim_process.cpp \
  --suppress=knownConditionTrueFalse:platform/sim/sim_text.cpp \
  uninstall platform || status=1

if [ "$status" -ne 0 ]; then
  echo "static-analysis: findings above" >&2
  exit 1
fi
echo "static-analysis: clean"
