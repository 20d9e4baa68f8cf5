#!/usr/bin/env bash
# The Debian packages as a user gets them: scripts/package.sh builds both;
# lintian finds no error in them; every file is root's; the desktop entry
# validates and its icon is there at both sizes; every program has its man
# page and no ELF file carries a run path. Then, extracted into a temporary
# root, every program prints its help (the window without a display), and
# the console, started from there against the extracted session server,
# makes its virtual pair through the extracted pair library: the only copy
# of it the program can reach.
# usage: package_test.sh <source folder> <package build folder> <version>
set -uo pipefail
source "$(dirname "$0")/../support/shell.sh"
root=$(realpath "$1")
build=$2
version=$3
needs_netns "the console program joins a multicast group"
work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for record in "$work"/runtime/veltrop/ports/.*.pair; do
    [ -f "$record" ] || continue
    read -r pid _ <"$record"
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = socat ] && kill "$pid"
  done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { fail_with_logs "$@"; }

"$root/scripts/package.sh" "$build" >"$work/package.out" 2>&1 || fail "scripts/package.sh failed"
mapfile -t debs < <(grep '\.deb$' "$work/package.out")
[ ${#debs[@]} -eq 2 ] || fail "package.sh did not name two packages"
for name in veltrop veltrop-tools; do
  printf '%s\n' "${debs[@]}" | grep -q "/${name}_${version}_[^_]*\.deb$" || fail "no package $name $version"
done
dpkg-deb -f "$(printf '%s\n' "${debs[@]}" | grep /veltrop_)" Depends | grep -qw socat ||
  fail "veltrop does not depend on socat"

# Its status is 0 unless it reports an error (or cannot run).
lintian --no-tag-display-limit "${debs[@]}" >"$work/lintian.out" 2>&1 || fail "lintian reports errors"

for deb in "${debs[@]}"; do
  dpkg-deb -c "$deb" | awk '$2 != "root/root" { bad = 1; print } END { exit bad }' ||
    fail "$(basename "$deb") holds files that are not root's"
  dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x $(basename "$deb")"
done
usr=$work/root/usr

desktop=$usr/share/applications/veltrop.desktop
desktop-file-validate "$desktop" >"$work/desktop.out" 2>&1 || fail "desktop-file-validate"
grep -qx 'Icon=veltrop' "$desktop" || fail "the desktop entry names another icon"
for size in 48 128; do
  icon=$usr/share/icons/hicolor/${size}x$size/apps/veltrop.png
  [ "$(identify -format '%m %wx%h' "$icon" 2>/dev/null)" = "PNG ${size}x$size" ] ||
    fail "no ${size}x$size PNG icon"
done

programs=(veltrop veltrop-console veltrop-ports veltrop-server veltrop-viewer veltrop-announce)
for program in "${programs[@]}"; do
  [ -x "$usr/bin/$program" ] || fail "no $program in the packages"
done
for unit in systemd/user/veltrop-console@.service systemd/system/veltrop-server.service; do
  grep -q "^ExecStart=/usr/bin/" "$work/root/usr/lib/$unit" || fail "no unit $unit running the installed program"
done
for program in "$usr"/bin/*; do
  gzip -t "$usr/share/man/man1/$(basename "$program").1.gz" 2>/dev/null ||
    fail "no man page for $(basename "$program")"
done
while IFS= read -r -d '' file; do
  [ "$(head -c4 "$file")" = $'\x7fELF' ] || continue
  readelf -d "$file" | grep -Eq 'RPATH|RUNPATH' && fail "${file#"$work/root"} has a run path"
done < <(find "$work/root" -type f -print0)

# --help of each: status 0 and its usage text; the window's with no display.
for program in "${programs[@]}"; do
  env -u DISPLAY -u WAYLAND_DISPLAY "$usr/bin/$program" --help >"$work/help.out" 2>&1 ||
    fail "$program --help failed"
  head -n1 "$work/help.out" | grep -q "^usage: $program" || fail "$program --help printed no usage"
done

# The console and its pair library, with folders of its own.
ldconfig -p | grep -q 'libvspdctl\.so' && fail "a libvspdctl.so on the loader's path would hide the lookup"
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_CONFIG_HOME/Quorvane" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
ports=$XDG_RUNTIME_DIR/veltrop/ports
"$root/scripts/make-certs.sh" "$work" >/dev/null 2>&1 || fail "openssl"
"$usr/bin/veltrop-server" --cert "$work/server.pem" --key "$work/server.key" --port 0 >"$work/server.out" 2>&1 &
pids+=("$!")
wait_for 30 grep -q '^listening on ' "$work/server.out" || fail "the extracted server did not start"
port=$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$work/server.out")
printf '[Comm]\nServer=localhost:%s\n' "$port" >"$XDG_CONFIG_HOME/Quorvane/Veltrop.conf"
echo package-pw >"$work/password"
(cd "$work" && exec "$usr/bin/veltrop-console" --session Packaged --port 7 --password-file "$work/password") \
  >"$work/console.out" 2>&1 &
console_pid=$!
pids+=("$console_pid")
wait_for 60 grep -qx 'Input status: input opened' "$work/console.out" || fail "the console did not open its input"
[ -e "$ports/COM7" ] && [ -e "$ports/COM8" ] || fail "no pair COM7/COM8 in the ports folder"
[ -f "$ports/.COM7.pair" ] || fail "the pair has no record"
kill -TERM "$console_pid"
wait_for 30 grep -qx 'Closed' "$work/console.out" || fail "the console did not close on SIGTERM"
echo "PASS"
