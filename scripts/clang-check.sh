#!/usr/bin/env bash
# Checks that the program, its tests and benchmarks compile with Debian's
# clang as well, so the sources keep building with both compilers Debian
# ships. Nothing is compiled to an object, linked or run (the tests run in
# the gcc build): Qt's generators make the sources they make, then each source
# is only parsed and checked (-fsyntax-only), which costs a fraction of a build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
if ! command -v clang++ >/dev/null 2>&1; then
  asRoot=(env DEBIAN_FRONTEND=noninteractive)
  [ "$(id -u)" -ne 0 ] && asRoot=(sudo "${asRoot[@]}")
  "${asRoot[@]}" apt-get update -qq
  "${asRoot[@]}" apt-get install -y -qq clang
fi
cmake -S . -B build-clang -G "Unix Makefiles" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
      -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DCMAKE_AUTOGEN_ORIGIN_DEPENDS=OFF -DVELMORA_TESTS=ON -DVELMORA_BENCH=ON -DVELMORA_ASSERTS=ON >/dev/null
# The sources Qt's tools generate (meta-object code, resources) are made first:
# the checked sources include them. Only those: each generator target is run
# by its "/fast" rule, which leaves out the targets it depends on (the
# libraries it would otherwise compile and link first).
generated=$(cmake --build build-clang --target help | sed -n 's/^\.\.\. \(.*_autogen\)$/\1\/fast/p')
# shellcheck disable=SC2086
make -C build-clang -j"$(nproc)" $generated
python3 - "$(nproc)" <<'EOF'
import json, shlex, subprocess, sys
from concurrent.futures import ThreadPoolExecutor

def checked(entry):
    args = shlex.split(entry["command"])
    # The same command, with nothing written: no object file, no dependency file.
    out, skip = [], False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-c", "-MD", "-MMD"):
            continue
        out.append(a)
    run = subprocess.run(out + ["-fsyntax-only"], cwd=entry["directory"], capture_output=True, text=True)
    return entry["file"], run.returncode, run.stdout + run.stderr

# The compiled-in resources are data that the build makes at build time; all else is checked.
entries = [e for e in json.load(open("build-clang/compile_commands.json"))
           if e["file"].endswith(".cpp") and "/.rcc/" not in e["file"] and "qrc_" not in e["file"]]
failed = 0
with ThreadPoolExecutor(int(sys.argv[1])) as pool:
    for name, code, text in pool.map(checked, entries):
        if text.strip():
            print(text, end="")
        if code != 0:
            failed += 1
            print(f"clang: {name} does not compile", file=sys.stderr)
print(f"clang: {len(entries) - failed} of {len(entries)} sources compile")
sys.exit(1 if failed else 0)
EOF
