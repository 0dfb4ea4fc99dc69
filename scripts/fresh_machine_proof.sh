#!/usr/bin/env bash
# Proves the README's two commands on a fresh Debian: makes a minimal Debian 12 root
# (debootstrap --variant=minbase, from this machine's Debian mirror), clones this repository's
# current commit into it, and in a chroot (with /proc and /dev bound) runs
#   1. examples/run.sh       the main job: it must install only what the product needs (no
#                            test framework, no Chromium, no clang, no node), build, and check
#                            the example page; then `--target package` must make the package
#                            without building a test, apt must install it, another user use
#                            it, and a purge leave nothing of it
#   2. scripts/test.sh       the test command: the rest of the packages, node and npm from
#                            Debian, the editor packages (npm ci), the build and the tests
# Run by hand, as root, with network access (it takes 20 minutes or more; not a CI test).
#   scripts/fresh_machine_proof.sh [--keep] [--main-only] [--full] [FOLDER]
#     FOLDER        where the root is made (default: a new folder under /tmp); must not exist
#     --keep        leave the root in place afterwards (it is deleted otherwise)
#     --main-only   stop after the main job and the package
#     --full        the whole test command (also the sanitizer build and the fuzz run);
#                   without it, scripts/test.sh --no-sanitize
# Builds use $CMAKE_BUILD_PARALLEL_LEVEL jobs (default 4).
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"

keep=0
main_only=0
full=0
root=""
for arg in "$@"; do
  case "$arg" in
    --keep) keep=1 ;;
    --main-only) main_only=1 ;;
    --full) full=1 ;;
    -h|--help) sed -n '2,18p' "$0"; exit 0 ;;
    -*) echo "fresh_machine_proof: unknown option $arg (try --help)" >&2; exit 2 ;;
    *) root=$arg ;;
  esac
done
[ "$(id -u)" = 0 ] || { echo "fresh_machine_proof: needs root (debootstrap, chroot)" >&2; exit 2; }
for tool in debootstrap chroot git mount; do
  command -v "$tool" >/dev/null ||
    { echo "fresh_machine_proof: $tool is not installed" >&2; exit 2; }
done
if [ -z "$root" ]; then
  root=$(mktemp -d /tmp/scrivla-fresh-XXXXXX)
  rmdir "$root"
fi
[ ! -e "$root" ] || { echo "fresh_machine_proof: $root already exists" >&2; exit 2; }
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-4}

# This machine's Debian mirror (deb822 or one-line sources), else the public one.
mirror=$(grep -hoE '^URIs: *\S+|^deb +\S+' /etc/apt/sources.list.d/*.sources /etc/apt/sources.list \
           2>/dev/null | grep -v security | head -1 | awk '{print $2}' || true)
mirror=${mirror:-http://deb.debian.org/debian}

mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[$i]}" 2>/dev/null || true; done
  if [ "$keep" = 0 ]; then
    rm -rf --one-file-system "$root"
  else
    echo "The root stays in $root."
  fi
}
trap cleanup EXIT
step() { echo; echo "==== $*"; }
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
check() { local what=$1; shift; if "$@"; then echo "ok: $what"; else fail "$what"; fi; }

step "a minimal Debian 12 root in $root (from $mirror)"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
  { tail -20 "$root.debootstrap.log"; echo "fresh_machine_proof: debootstrap failed" >&2; exit 1; }
rm -f "$root.debootstrap.log"
# The same archive suites as this machine (updates, security), its name resolution, and the
# certificate authorities it trusts beyond Debian's (a network that inspects TLS needs them;
# the root's ca-certificates takes them in once the bootstrap installs it).
cp /etc/resolv.conf "$root/etc/resolv.conf"
if ls /usr/local/share/ca-certificates/*.crt >/dev/null 2>&1; then
  mkdir -p "$root/usr/local/share/ca-certificates"
  cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
fi
if ls /etc/apt/sources.list.d/*.sources >/dev/null 2>&1; then
  cp /etc/apt/sources.list.d/*.sources "$root/etc/apt/sources.list.d/"
  : >"$root/etc/apt/sources.list"
fi
for dir in proc dev dev/pts; do
  case "$dir" in
    proc) mount -t proc proc "$root/proc" ;;
    *) mount --bind "/$dir" "$root/$dir" ;;
  esac
  mounted+=("$root/$dir")
done
in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    CMAKE_BUILD_PARALLEL_LEVEL="$jobs" ${NODE_EXTRA_CA_CERTS:+NODE_EXTRA_CA_CERTS="$NODE_EXTRA_CA_CERTS"} \
    bash -c "$1" </dev/null
}
installed() { in_root "dpkg-query -W -f='\${Status}' $1 2>/dev/null | grep -q 'install ok installed'"; }

step "a clone of $(git -C "$repo" rev-parse --short HEAD) in /root/scrivla"
git clone --quiet --no-hardlinks "$repo" "$root/root/scrivla"
git -C "$root/root/scrivla" checkout --quiet --detach "$(git -C "$repo" rev-parse HEAD)"
check "the root has no compiler, node or npm" \
  in_root '! command -v g++ && ! command -v node && ! command -v npm' >/dev/null

step "the main job: examples/run.sh"
start=$SECONDS
if in_root 'cd /root/scrivla && examples/run.sh'; then
  echo "ok: examples/run.sh ($((SECONDS - start)) s)"
else
  fail "examples/run.sh"
fi
check "the checked copy has the corrections" \
  grep -q 'Street' "$root/root/scrivla/examples/page.checked.html"
for package in libgtest-dev libbenchmark-dev chromium clang clang-format nodejs npm xvfb git; do
  if installed "$package"; then fail "the main job installed $package"; else
    echo "ok: the main job did not install $package"; fi
done
check "the main job installed no editor packages" test ! -e "$root/root/scrivla/tests/bridge/editors/node_modules"
echo "Packages in the root after the main job: $(in_root 'dpkg-query -W | wc -l')"

step "the package: cmake --build --preset default --target package"
start=$SECONDS
if in_root 'cd /root/scrivla && cmake --build --preset default -j "$CMAKE_BUILD_PARALLEL_LEVEL" --target package'; then
  echo "ok: the package is built ($((SECONDS - start)) s)"
else
  fail "cmake --build --target package"
fi
check "the package exists" bash -c "ls '$root'/root/scrivla/build/default/scrivla_*.deb"
check "no test was built for the package" \
  bash -c "! ls '$root'/root/scrivla/build/default/bin/*_test >/dev/null 2>&1"

step "the package installed with apt, used by a user, and purged"
if in_root 'apt-get install -y -qq /root/scrivla/build/default/scrivla_*.deb >/tmp/apt.log 2>&1 ||
            { cat /tmp/apt.log; false; }'; then
  echo "ok: apt installs the package and its dependencies"
else
  fail "apt-get install ./scrivla_*.deb"
fi
check "scrivla --version gives the package's version" \
  in_root 'test "$(scrivla --version)" = "scrivla $(dpkg-query -W -f="\${Version}" scrivla)"'
check "another user checks the example page with the installed command" \
  in_root 'mkdir -p /tmp/page && cp /usr/share/doc/scrivla/examples/page.* /tmp/page/ &&
           chown -R nobody /tmp/page && cd /tmp/page &&
           setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME=/tmp/page \
             scrivla check --answers page.answers page.html >/dev/null &&
           grep -q Street page.checked.html &&
           test "$(stat -c %a page.checked.html)" = "$(stat -c %a page.html)"'
check "the machine-wide registration is readable by every user" \
  in_root 'test "$(stat -c %a /var/lib/scrivla/registry/classes.reg)" = 644'
in_root 'apt-get purge -y -qq scrivla >/dev/null 2>&1' || fail "apt-get purge scrivla"
check "the purge left no /var/lib/scrivla, /etc/chromium or /etc/opt/chrome" \
  in_root '! test -e /var/lib/scrivla && ! test -e /etc/chromium && ! test -e /etc/opt/chrome'

if [ "$main_only" = 0 ]; then
  step "the test command: scripts/test.sh"
  options="--no-sanitize"
  [ "$full" = 1 ] && options=""
  in_root 'command -v update-ca-certificates >/dev/null && update-ca-certificates >/dev/null' || true
  start=$SECONDS
  if in_root "cd /root/scrivla && scripts/test.sh --jobs $jobs $options"; then
    echo "ok: scripts/test.sh $options ($((SECONDS - start)) s)"
  else
    fail "scripts/test.sh $options"
  fi
  echo "node $(in_root 'node --version' || true), npm $(in_root 'npm --version' || true)"
  check "the editor packages are installed" \
    test -f "$root/root/scrivla/tests/bridge/editors/node_modules/.package-lock.json"
fi

echo
if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "A fresh Debian runs the README's commands."
