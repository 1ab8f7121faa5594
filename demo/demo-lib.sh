# The demo's pieces, shared by scripts/demo and the end-to-end test (sourced, bash).
# A run's folder holds "root" (the sandbox's "/"), "control" (the request pipe and the log)
# and "screens" (the screenshots).

demo_source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
demo_home=/Users/demo
demo_korvane=/Applications/Korvane.app/Contents/MacOS/Korvane
demo_road_app=/Applications/Notely.app

# The program's user id in the namespace when the demo runs as root.
demo_sandbox_uid=501

# The namespace's user: no capabilities, and when the demo runs as root, an unprivileged user
# of a user namespace of its own, so that nothing bound read-only can be remounted.
demo_user_args() {
    if [ "$(id -u)" -eq 0 ]; then
        printf '%s\0' --unshare-user --uid "$demo_sandbox_uid" --gid "$demo_sandbox_uid" --cap-drop ALL
    else
        printf '%s\0' --unshare-user-try --cap-drop ALL
    fi
}

# Creates the demo's state folder with mode 0700 when it is missing, and fails with a message
# when it is not a folder of this user's that nobody else may enter (a link, a file, another
# user's folder, one open to others): whoever planted it could steer what the demo writes.
demo_private_folder() { # path
    local path=$1 owner mode
    [ -e "$path" ] || [ -L "$path" ] || mkdir -m 0700 "$path" || return 1
    if [ -L "$path" ] || [ ! -d "$path" ]; then
        echo "demo: $path is not a folder (a link or a file); remove it or set TMPDIR to another folder" >&2
        return 1
    fi
    read -r owner mode < <(stat -c '%u %a' "$path")
    if [ "$owner" != "$(id -u)" ]; then
        echo "demo: the folder $path belongs to another user; remove it or set TMPDIR to another folder" >&2
        return 1
    fi
    if ((8#$mode & 8#077)); then
        echo "demo: the folder $path is open to other users; remove it or set TMPDIR to another folder" >&2
        return 1
    fi
}

# Fails with one line when bubblewrap is missing or cannot make a namespace here.
demo_check_sandbox() {
    if ! command -v bwrap >/dev/null; then
        echo "demo: bubblewrap (bwrap) is not installed; the demo runs Korvane only inside its namespace" >&2
        return 1
    fi
    local user=()
    mapfile -d '' user < <(demo_user_args)
    if ! bwrap --ro-bind / / "${user[@]}" --unshare-pid --dev /dev --proc /proc true 2>/dev/null; then
        echo "demo: bubblewrap cannot create a namespace here (user namespaces disabled?); the demo runs Korvane only inside one" >&2
        return 1
    fi
}

# Fails with one line when the display the window is to open on cannot be reached from the
# namespace: it reaches a local X server only through its socket /tmp/.X11-unix/X<n>, and a
# Wayland compositor through its socket in $XDG_RUNTIME_DIR.
demo_check_display() {
    if [ -n "${DISPLAY:-}" ]; then
        local host=${DISPLAY%%:*} number=${DISPLAY#*:}
        number=${number%%.*}
        if { [ -n "$host" ] && [ "$host" != unix ]; } || [[ ! $number =~ ^[0-9]+$ ]]; then
            echo "demo: DISPLAY=$DISPLAY is not a local X display (:<n>), the only kind the demo's namespace reaches; unset DISPLAY to run the demo under a virtual X server" >&2
            return 1
        fi
        if [ ! -S "/tmp/.X11-unix/X$number" ]; then
            echo "demo: no X server for DISPLAY=$DISPLAY (no socket /tmp/.X11-unix/X$number); unset DISPLAY to run the demo under a virtual X server" >&2
            return 1
        fi
        if command -v xdotool >/dev/null && ! DISPLAY=":$number" xdotool getdisplaygeometry >/dev/null 2>&1; then
            echo "demo: the X server for DISPLAY=$DISPLAY does not answer on /tmp/.X11-unix/X$number; unset DISPLAY to run the demo under a virtual X server" >&2
            return 1
        fi
    elif [ -n "${WAYLAND_DISPLAY:-}" ]; then
        if [ -z "${XDG_RUNTIME_DIR:-}" ] || [[ $WAYLAND_DISPLAY == */* ]] || [ ! -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ]; then
            echo "demo: no Wayland compositor for WAYLAND_DISPLAY=$WAYLAND_DISPLAY (no socket of that name in XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-}); unset WAYLAND_DISPLAY to run the demo under a virtual X server" >&2
            return 1
        fi
    fi
}

# The entries of world.txt of one kind, fields trimmed and separated by tabs.
demo_entries() {
    sed -e '/^[[:space:]]*#/d' -e '/^[[:space:]]*$/d' "$demo_source_dir/world.txt" |
        awk -F'|' -v kind="$1" '{
            for (i = 1; i <= NF; i++) { gsub(/^[ \t]+|[ \t]+$/, "", $i) }
            if ($1 != kind) next
            line = $2; for (i = 3; i <= NF; i++) line = line "\t" $i
            print line }'
}

# A world path ("~/" is the demo home) as a path under the sandbox's "/".
demo_path() {
    case $1 in
    "~/"*) printf '%s\n' "${demo_home#/}/${1#\~/}" ;;
    *) printf '%s\n' "$1" ;;
    esac
}

demo_info_plist() { # name identifier
    cat <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>CFBundleName</key>
	<string>$1</string>
	<key>CFBundleIdentifier</key>
	<string>$2</string>
	<key>CFBundleExecutable</key>
	<string>$1</string>
	<key>CFBundleIconFile</key>
	<string>AppIcon</string>
	<key>CFBundlePackageType</key>
	<string>APPL</string>
	<key>CFBundleShortVersionString</key>
	<string>2.1</string>
	<key>CFBundleVersion</key>
	<string>210</string>
</dict>
</plist>
EOF
}

# One application bundle: Info.plist in its form, a stand-in executable, the theme icon as icns.
demo_make_app() { # root build-dir name identifier form icon
    local contents="$1/Applications/$3.app/Contents" build=$2 work
    mkdir -p "$contents/MacOS" "$contents/Resources"
    printf '#!/bin/sh\nexit 0\n' >"$contents/MacOS/$3"
    chmod 755 "$contents/MacOS/$3"
    demo_info_plist "$3" "$4" >"$contents/Info.plist"
    if [ "$5" = binary ]; then
        plistutil -i "$contents/Info.plist" -o "$contents/Info.plist.bin" -f bin
        mv "$contents/Info.plist.bin" "$contents/Info.plist"
    fi
    local svg=/usr/share/icons/Adwaita/scalable/legacy/$6.svg
    [ -f "$svg" ] || { echo "demo: the icon $svg is not installed (adwaita-icon-theme)" >&2; return 1; }
    work=$(mktemp -d)
    local pngs=() size
    for size in 16 32 128 256 512; do
        rsvg-convert --width $size --height $size --output "$work/$size.png" "$svg"
        pngs+=("$work/$size.png")
    done
    "$build/src/icns-writer/KorvaneIcnsWriter" "$contents/Resources/AppIcon.icns" "${pngs[@]}"
    rm -rf "$work"
}

# The run's folders and the bare "/" of the sandbox: the mount points, the demo home with its
# Trash, and the links into /usr.
demo_build_root() { # run-dir
    local root=$1/root entry
    # Applications/Korvane.app is where the bundle is mounted.
    mkdir -p "$root/Applications/Korvane.app" "$root/tmp" "$root/$demo_home/.Trash" "$1/control" "$1/screens"
    # /bin, /lib... are links into /usr on this system; the same links in the sandbox.
    for entry in bin lib lib64 sbin; do
        [ -L "/$entry" ] && ln -sfn "$(readlink "/$entry")" "$root/$entry"
    done
    return 0
}

# Builds the world described in world.txt under <run>/root.
demo_build_world() { # run-dir build-dir
    local root=$1/root build=$2 name identifier form icon path size expect
    demo_build_root "$1"
    while IFS=$'\t' read -r name identifier form icon _; do
        demo_make_app "$root" "$build" "$name" "$identifier" "$form" "$icon" || return 1
    done < <(demo_entries app)
    while IFS=$'\t' read -r path size expect; do
        path=$root/$(demo_path "$path")
        mkdir -p "$(dirname "$path")"
        head -c "$size" /dev/zero >"$path"
    done < <(demo_entries file)
    while IFS=$'\t' read -r path expect; do
        mkdir -p "$root/$(demo_path "$path")"
    done < <(demo_entries dir)
    local support="$root$demo_home/Library/Application Support/Korvane"
    mkdir -p "$support"
    sed "s|@HOME@|$demo_home|g" "$demo_source_dir/history.json" >"$support/cleanup-history.json"
    cp "$demo_source_dir/sandbox-init" "$1/control/init"
    return 0
}

# The bubblewrap arguments: the world as "/", the system read-only, nothing of the real home,
# and a session of its own, without a controlling terminal to type into.
demo_sandbox_args() { # run-dir bundle
    local run=$1 bundle=$2 args=()
    mapfile -d '' args < <(demo_user_args)
    args+=(--bind "$run/root" / --ro-bind /usr /usr --ro-bind "$bundle" /Applications/Korvane.app
        --proc /proc --dev /dev --tmpfs /tmp --perms 0700 --dir /tmp/runtime --bind "$run/control" /demo-control
        --unshare-pid --unshare-net --unshare-uts --unshare-cgroup-try
        --new-session --die-with-parent --clearenv
        --setenv HOME "$demo_home" --setenv USER demo --setenv PATH /usr/bin:/bin
        --setenv LANG C.UTF-8 --setenv QT_X11_NO_MITSHM 1
        --setenv XDG_RUNTIME_DIR /tmp/runtime --setenv XDG_CACHE_HOME /tmp/cache)
    # A sanitized build keeps the options its tests run with.
    local option
    for option in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
        [ -n "${!option:-}" ] && args+=(--setenv "$option" "${!option}")
    done
    # The virtual X server has no GPU: the scene graph draws in software there.
    [ -n "$demo_xvfb_pid" ] && args+=(--setenv QT_QUICK_BACKEND software)
    local file
    for file in /etc/fonts /etc/passwd /etc/group /etc/ld.so.cache /etc/localtime /etc/machine-id; do
        [ -e "$file" ] && args+=(--ro-bind "$file" "$file")
    done
    if [ -n "${DISPLAY:-}" ]; then
        local number=${DISPLAY#*:}
        number=${number%%.*}
        args+=(--ro-bind "/tmp/.X11-unix/X$number" "/tmp/.X11-unix/X$number" --setenv DISPLAY ":$number")
        [ -n "${XAUTHORITY:-}" ] && [ -f "$XAUTHORITY" ] &&
            args+=(--ro-bind "$XAUTHORITY" /demo-xauthority --setenv XAUTHORITY /demo-xauthority)
    elif [ -n "${WAYLAND_DISPLAY:-}" ] && [ -n "${XDG_RUNTIME_DIR:-}" ]; then
        args+=(--ro-bind "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" "/tmp/runtime/$WAYLAND_DISPLAY"
            --setenv WAYLAND_DISPLAY "$WAYLAND_DISPLAY")
    fi
    printf '%s\0' "${args[@]}"
}

demo_xvfb_pid=
demo_sandbox_pid=

# Ends what the road started: the namespace (its processes die with it) and the X server.
demo_stop() {
    local pid
    for pid in "$demo_sandbox_pid" "$demo_xvfb_pid"; do
        [ -n "$pid" ] || continue
        kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    demo_sandbox_pid= demo_xvfb_pid=
    return 0
}

# Waits up to $2 tenths of a second for the command $3... to succeed. The bounds only catch a
# hang: a sanitizer build on a loaded machine may take long for every step.
demo_wait_for() { # what tenths command...
    local what=$1 tenths=$2
    shift 2
    while ! "$@" >/dev/null 2>&1; do
        ((tenths-- > 0)) || { echo "demo: timed out waiting for $what" >&2; return 1; }
        sleep 0.1
    done
}

# The X server picks a free display itself and writes its number once it accepts clients.
demo_start_xvfb() { # run-dir
    local number_file=$1/control/display
    rm -f "$number_file"
    Xvfb -displayfd 3 -screen 0 1024x700x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
    demo_xvfb_pid=$!
    demo_wait_for "the X server" 600 test -s "$number_file" || return 1
    export DISPLAY=":$(cat "$number_file")"
    unset WAYLAND_DISPLAY XAUTHORITY
}

# Starts the program in the namespace; with $3 = controlled, it takes requests from the pipe.
demo_start_sandbox() { # run-dir bundle
    local args=()
    mapfile -d '' args < <(demo_sandbox_args "$1" "$2")
    rm -f "$1/control/requests"
    mkfifo "$1/control/requests"
    bwrap "${args[@]}" /demo-control/init >>"$1/control/log" 2>&1 &
    demo_sandbox_pid=$!
}

demo_request() { # run-dir request...
    echo "$2 ${3:-}" >"$1/control/requests"
}

demo_window() {
    local found
    found=$(xdotool search --onlyvisible --name "^Korvane\$" 2>/dev/null | head -n 1)
    [ -n "$found" ] && echo "$found"
}

demo_screenshot() { # run-dir name
    import -window root "$1/screens/$2.png"
}

# Takes screenshots until two in a row are the same, so the screen has settled.
demo_settle() { # run-dir
    local previous="" current tries=300
    while ((tries-- > 0)); do
        sleep 0.2
        current=$(import -window root rgb:- | md5sum)
        [ "$current" = "$previous" ] && return 0
        previous=$current
    done
    echo "demo: the window did not settle" >&2
    return 1
}

demo_key() { # window keys...
    local window=$1
    shift
    xdotool windowfocus --sync "$window" key --clearmodifiers "$@"
}

# The pointer off the window, so no hover or tooltip shows in a screenshot.
demo_pointer_away() {
    xdotool mousemove 1010 690
}

# Carries out a command of the window's "Korvane" command menu (the second title of the
# menu bar) with real input: a click on the title, then Down to the command and Return.
demo_menu_command() { # run-dir window downs
    xdotool mousemove --window "$2" 90 12 click 1
    demo_settle "$1" || return 1
    local keys=() i
    for ((i = 0; i < $3; i++)); do keys+=(Down); done
    xdotool key "${keys[@]}" Return
    demo_pointer_away
}

# Waits until the screen differs from the one whose checksum is given, then for it to settle.
demo_wait_for_change() { # run-dir checksum
    demo_wait_for "the screen to change" 600 demo_screen_differs "$2" && demo_settle "$1"
}

demo_screen_checksum() {
    import -window root rgb:- | md5sum
}

demo_file_differs() { # file checksum
    [ "$(md5sum <"$1")" != "$2" ]
}

demo_screen_differs() { # checksum
    [ "$(demo_screen_checksum)" != "$1" ]
}

# The road, under the X server of $DISPLAY: the window on the demo world, the hand-over of
# the road's app, its results, Return (Remove) and the outcome, and the Leftovers, History and
# browser screens, one screenshot each. Ends the program and returns its exit status.
demo_road() { # run-dir bundle
    local run=$1 window before
    demo_start_sandbox "$run" "$2"
    demo_wait_for "the window" 1200 demo_window || return 1
    window=$(demo_window)
    demo_pointer_away
    demo_settle "$run" && demo_screenshot "$run" 01-drop-screen || return 1

    before=$(demo_screen_checksum)
    demo_request "$run" open "$demo_road_app"
    demo_wait_for_change "$run" "$before" && demo_screenshot "$run" 02-results || return 1

    local history="$run/root$demo_home/Library/Application Support/Korvane/cleanup-history.json" recorded
    recorded=$(md5sum <"$history")
    demo_key "$window" Return &&
        demo_wait_for "the removal to be recorded in the history" 1200 demo_file_differs "$history" "$recorded" &&
        demo_settle "$run" && demo_screenshot "$run" 03-removed || return 1

    before=$(demo_screen_checksum)
    demo_menu_command "$run" "$window" 5 && demo_wait_for_change "$run" "$before" &&
        demo_screenshot "$run" 04-leftovers || return 1
    demo_key "$window" Escape && demo_settle "$run" || return 1

    before=$(demo_screen_checksum)
    demo_menu_command "$run" "$window" 6 && demo_wait_for_change "$run" "$before" &&
        demo_screenshot "$run" 05-history || return 1
    demo_key "$window" Escape && demo_settle "$run" || return 1

    before=$(demo_screen_checksum)
    demo_key "$window" ctrl+l && demo_wait_for_change "$run" "$before" &&
        demo_screenshot "$run" 06-browser || return 1

    demo_request "$run" quit
    local status=0
    wait "$demo_sandbox_pid" || status=$?
    demo_sandbox_pid=
    return $status
}
