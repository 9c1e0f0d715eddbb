#!/usr/bin/env bash
# Fails, naming the places, when a tracked C++ source differs from the repository's
# .clang-format; `clang-format -i FILE` puts it right.
set -euo pipefail
cd "$(dirname "$0")/.."
clang-format --version
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
