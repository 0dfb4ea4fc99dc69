#!/usr/bin/env bash
# The Debian package of the build, as a user gets it: CPack makes it; dpkg installs it into a
# scratch root (dpkg --root, its maintainer scripts run against that root: they see it as
# DPKG_ROOT); from there alone, with a clean environment, the example page is checked and
# "scrivla browser how" answers; then dpkg removes and purges it, and nothing it added stays.
# The root's path holds a space, as any prefix may.
#   package_test.sh <build folder> <cpack>
set -euo pipefail
build=$1
cpack=$2

work=$(mktemp -d /tmp/scrivla-package-XXXXXX)
trap 'rm -rf "$work"' EXIT
root="$work/root with space"
home="$work/home"
mkdir -p "$home" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info"
touch "$root/var/lib/dpkg/status"
# Another program's host manifest: its folder is not the package's to take away.
other="$root/etc/chromium/native-messaging-hosts/org.example.other.json"
mkdir -p "$(dirname "$other")"
echo '{}' >"$other"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
check() { local what=$1; shift; if "$@"; then echo "ok: $what"; else fail "$what"; fi; }

# Nothing of the caller's environment (or of the build) reaches the installed programs.
clean() {
  env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$home" LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen "$@"
}
in_root_dpkg() {
  clean dpkg --root="$root" --force-script-chrootless --force-depends --force-not-root \
    --log=/dev/null "$@"
}

# ---- the package -----------------------------------------------------------------------------
if ! "$cpack" --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack could not make the package" >&2
  exit 1
fi
deb=$(echo "$work"/package/scrivla_*.deb)
check "the package exists" test -f "$deb"
# lintian's verdict: no error and no warning (the package's overrides give their reasons).
if command -v lintian >/dev/null; then
  lintian_is_clean() {
    local said status=0
    said=$(lintian --fail-on error,warning --tag-display-limit 0 "$deb" 2>&1) || status=$?
    grep -v 'root privileges' <<<"$said" || true
    [ "$status" = 0 ]
  }
  check "lintian finds no error and no warning" lintian_is_clean
else
  echo "skip: lintian is not installed (scripts/bootstrap.sh --tests installs it)"
fi
check "the package carries its copyright file, changelog and manual page" \
  bash -c "contents=\$(dpkg-deb -c '$deb') && grep -q ' ./usr/share/doc/scrivla/copyright\$' <<<\"\$contents\" &&
           grep -q ' ./usr/share/doc/scrivla/changelog.gz\$' <<<\"\$contents\" &&
           grep -q ' ./usr/share/man/man1/scrivla.1.gz\$' <<<\"\$contents\""
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in libaspell15 libqt6widgets6 libqt6gui6 libqt6core6 libgumbo1 libduktape207 \
              qt6-qpa-plugins libstdc++6; do
  check "it depends on $needed" grep -q "\b$needed\b" <<<"$depends"
done
# Every dependency is a package this machine has: the names are real ones.
for name in $(tr ',' '\n' <<<"$depends" | sed 's/(.*)//; s/|.*//; s/ //g'); do
  check "$name is a Debian package" \
    bash -c "dpkg-query -W -f='\${Status}' '$name' 2>/dev/null | grep -q 'install ok installed'"
done
# Every run path is relative to the binary ($ORIGIN): none leads into the build.
run_paths_are_relative() {
  dpkg-deb -x "$deb" "$work/unpacked"
  local paths
  paths=$(find "$work/unpacked" -type f \( -name '*.so' -o -perm -u+x \) -print0 |
          xargs -0 readelf -d 2>/dev/null | grep -E 'R(UN)?PATH' || true)
  [ -n "$paths" ] && ! grep -v '\$ORIGIN' <<<"$paths"
}
check "every run path in the package is relative to its binary" run_paths_are_relative

# ---- installed into the scratch root ---------------------------------------------------------
if ! in_root_dpkg -i "$deb" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAIL: dpkg -i failed" >&2
  exit 1
fi
cat "$work/install.log" | grep -v "depends on\|is not installed\|dependency problems" || true
scrivla="$root/usr/bin/scrivla"
state="$root/var/lib/scrivla/registry"
check "the command is installed" test -x "$scrivla"
check "scrivla --version gives the package's version" \
  test "$(clean "$scrivla" --version)" = "scrivla $(dpkg-deb -f "$deb" Version)"
for file in Scrivla.so ScrivlaQt.so ScrivlaDEU.so libscrivla_platform.so libscrivla_com.so default.ini \
            data/en_US.multi data/de_DE.multi; do
  check "lib/scrivla/$file is installed" test -e "$root/usr/lib/scrivla/$file"
done
check "the unpacked extension is in share/scrivla" test -f "$root/usr/share/scrivla/browser/manifest.json"
check "the documentation is in share/doc/scrivla" test -f "$root/usr/share/doc/scrivla/docs/install.md"
check "the install folder has no registry of its own: the state folder holds the hives" \
  test ! -e "$root/usr/lib/scrivla/registry"
libraries_from_the_root() {
  local found
  found=$(ldd "$scrivla" | grep libscrivla_)
  echo "$found"
  [ "$(grep -c "=> $root/usr/bin/../lib/scrivla/libscrivla_" <<<"$found")" = 2 ]
}
check "the command's private libraries come from the root" libraries_from_the_root
check "postinst wrote the languages into the machine hive" \
  grep -q '"Deutsch"="de_DE.multi"' "$state/machine.reg"
check "postinst registered the class machine-wide, with the installed library" \
  grep -qF "@=\"$root/usr/lib/scrivla/Scrivla.so\"" "$state/classes.reg"
check "postinst registered the toolbar button" grep -q 'ButtonText' "$state/machine.reg"
check "every user can read the machine hives" \
  bash -c "[ \"\$(stat -c %a '$state/machine.reg')\" = 644 ] && [ \"\$(stat -c %a '$state/classes.reg')\" = 644 ]"
for folder in etc/chromium/native-messaging-hosts etc/opt/chrome/native-messaging-hosts; do
  manifest="$root/$folder/org.scrivla.bridge.json"
  check "postinst wrote /$folder/org.scrivla.bridge.json" test -f "$manifest"
  check "/$folder's manifest names the installed command" \
    grep -q '"path": "/usr/bin/scrivla"' "$manifest"
  check "/$folder's manifest is readable by every user" test "$(stat -c %a "$manifest")" = 644
done
check "the maintainer scripts left the caller's home alone" test -z "$(ls -A "$home")"

# A machine folder this user may not write: a clear message, and the manifest there is whole.
# (The superuser may write anything: it tries as nobody.)
read_only_machine_folder() {
  local folder="$root/etc/chromium/native-messaging-hosts" before said status=0
  # An older manifest, so that there is something to replace.
  cp "$folder/org.scrivla.bridge.json" "$work/manifest.installed"
  sed 's|/usr/bin/scrivla|/opt/old/scrivla|' "$work/manifest.installed" >"$folder/org.scrivla.bridge.json"
  before=$(cat "$folder/org.scrivla.bridge.json")
  chmod a-w "$folder"
  chmod 755 "$work"
  if [ "$(id -u)" = 0 ]; then
    said=$(setpriv --reuid=65534 --regid=65534 --clear-groups env -i PATH=/usr/bin:/bin HOME=/nonexistent \
           "$scrivla" browser install --system --root "$root" 2>&1) || status=$?
  else
    said=$(clean "$scrivla" browser install --system --root "$root" 2>&1) || status=$?
  fi
  chmod u+w "$folder"
  echo "$said"
  local kept=1
  [ "$(cat "$folder/org.scrivla.bridge.json")" = "$before" ] && [ "$(ls -A "$folder" | grep -vxF "$(basename "$other")")" = org.scrivla.bridge.json ] ||
    kept=0
  cp "$work/manifest.installed" "$folder/org.scrivla.bridge.json"
  [ "$status" = 2 ] && grep -q "cannot write $folder/org.scrivla.bridge.json" <<<"$said" &&
    grep -q "the machine's folders need root" <<<"$said" && [ "$kept" = 1 ]
}
check "a machine folder that cannot be written gives a clear message and keeps the manifest whole" \
  read_only_machine_folder

# ---- installed again over itself: the scripts replace what they wrote --------------------------
cp "$state/classes.reg" "$work/classes.first"
cp "$state/machine.reg" "$work/machine.first"
if ! in_root_dpkg -i "$deb" >"$work/again.log" 2>&1; then
  cat "$work/again.log"
  fail "a second dpkg -i failed"
fi
same_hives() {
  cmp "$state/classes.reg" "$work/classes.first" && cmp "$state/machine.reg" "$work/machine.first"
}
check "a second install leaves the hives as the first wrote them" same_hives
check "a second install leaves both manifests in place" \
  test -f "$root/etc/chromium/native-messaging-hosts/org.scrivla.bridge.json" -a \
       -f "$root/etc/opt/chrome/native-messaging-hosts/org.scrivla.bridge.json"

# ---- used from the installed files alone -----------------------------------------------------
mkdir -p "$work/page"
touch "$work/before-check"
cp "$root/usr/share/doc/scrivla/examples/page.html" "$root/usr/share/doc/scrivla/examples/page.answers" \
   "$work/page/"
if (cd "$work/page" && clean "$scrivla" check --answers page.answers page.html) >"$work/check.log" 2>&1; then
  echo "ok: the example page is checked"
else
  cat "$work/check.log"
  fail "the example page is checked"
fi
check "the checked copy has the corrections" \
  bash -c "grep -q 'Street' '$work/page/page.checked.html' && grep -q 'please' '$work/page/page.checked.html'"
check "the check wrote nothing into the installed tree" \
  test -z "$(find "$root/usr" -newer "$work/before-check")"
how=$(clean "$scrivla" browser how)
check "browser how names the installed extension" grep -qF "$root/usr/share/scrivla/browser" <<<"$how"
user_install() {
  clean "$scrivla" browser install >/dev/null &&
    grep -qF "\"path\": \"$scrivla\"" "$home/.config/chromium/NativeMessagingHosts/org.scrivla.bridge.json"
}
check "browser install (as a user) writes the user's manifest naming the installed command" user_install
clean "$scrivla" browser remove >/dev/null

# ---- removed, then purged --------------------------------------------------------------------
if ! in_root_dpkg -r scrivla >"$work/remove.log" 2>&1; then
  cat "$work/remove.log"
  fail "dpkg -r failed"
fi
check "removal took the command away" test ! -e "$scrivla"
check "removal took the manifests away" \
  test ! -e "$root/etc/chromium/native-messaging-hosts/org.scrivla.bridge.json" -a \
       ! -e "$root/etc/opt/chrome/native-messaging-hosts/org.scrivla.bridge.json"
check "removal unregistered the class" bash -c "! grep -q 'Scrivla.so' '$state/classes.reg'"
check "removal unregistered the toolbar button" bash -c "! grep -q 'ButtonText' '$state/machine.reg'"
check "removal kept the machine settings until a purge" grep -q 'de_DE.multi' "$state/machine.reg"
if ! in_root_dpkg -P scrivla >"$work/purge.log" 2>&1; then
  cat "$work/purge.log"
  fail "dpkg -P failed"
fi
check "the purge took /var/lib/scrivla away" test ! -e "$root/var/lib/scrivla"
left_over() {
  find "$root" -mindepth 1 ! -path "$root/var" ! -path "$root/var/lib" ! -path "$root/var/lib/dpkg" \
    ! -path "$root/var/lib/dpkg/*" ! -path "$root/etc" ! -path "$root/etc/chromium" \
    ! -path "$root/etc/chromium/native-messaging-hosts" ! -path "$other"
}
check "the purge left nothing the package made (files, folders, /etc/opt/chrome)" test -z "$(left_over)"
left_over
check "the purge kept another program's host manifest" test -f "$other"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "The package installs, works from the installed files alone, and goes away whole."
