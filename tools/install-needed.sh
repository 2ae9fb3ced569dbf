#!/bin/sh
# Installs, with apt-get, the Debian packages that the named groups of
# commands need and that this machine lacks; does nothing when all is there.
#   demo     make demo: the editline header, so that the demo edits lines
#   test     make test: the compiler, CMake and Ninja, GoogleTest and
#            Python 3 for the tests, groff for the manual pages, valgrind
#            for the leak runs, tmux for the runs at a real terminal, the
#            editline header, dpkg-dev and file to build the Debian
#            package, lintian to check it
#   asan     make test-asan and make fuzz-smoke: clang and its runtimes
#   windows  make test-windows and make package-windows: MinGW-w64 and Wine
# Without apt-get, or when the installation fails, it says so and the
# commands go on with what there is.
set -u
need=""
add() { need="$need $1"; }
for group in "$@"; do
  case $group in
    demo)
      [ -e /usr/include/histedit.h ] || add libedit-dev
      ;;
    test)
      command -v g++ >/dev/null || add g++
      command -v cmake >/dev/null || add cmake
      command -v ninja >/dev/null || add ninja-build
      [ -e /usr/include/gtest/gtest.h ] || add libgtest-dev
      command -v python3 >/dev/null || add python3
      [ -e /usr/include/histedit.h ] || add libedit-dev
      command -v tmux >/dev/null || add tmux
      command -v groff >/dev/null || add groff-base
      command -v valgrind >/dev/null || add valgrind
      command -v dpkg-shlibdeps >/dev/null || add dpkg-dev
      command -v file >/dev/null || add file
      command -v lintian >/dev/null || add lintian
      ;;
    asan)
      command -v clang++ >/dev/null || add clang
      ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || add libclang-rt-dev
      ;;
    windows)
      command -v x86_64-w64-mingw32-g++-posix >/dev/null || add g++-mingw-w64-x86-64-posix
      command -v wine >/dev/null || add wine
      [ -e /usr/lib/wine/wine64 ] || add wine64
      ;;
    *)
      echo "install-needed.sh: unknown group $group" >&2
      exit 2
      ;;
  esac
done
[ -n "$need" ] || exit 0
command -v apt-get >/dev/null || { echo "install-needed.sh: no apt-get here; missing:$need" >&2; exit 0; }
sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo
echo "installing:$need"
# The package lists are fetched only when something is missing.
$sudo apt-get update -q &&
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $need ||
  echo "install-needed.sh: could not install$need; going on without" >&2
exit 0
