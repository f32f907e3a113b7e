#!/usr/bin/env bash
# Builds the Windows programs on Debian 12 by cross-compiling with MinGW-w64, runs the whole test
# suite under Wine (the desktop programs' tests under a virtual X server), compares the Windows
# command-line tools' output byte for byte with the Linux build's, packages the installer and the
# zip, and tries the installer as a user would: installed silently into a fresh Wine prefix, both
# installed command-line tools used, the Start menu checked, uninstalled, nothing left.
#
#   bash scripts/windows.sh [BUILD_DIR]        BUILD_DIR defaults to build-windows
#
# Set-up on a fresh machine: the MinGW-w64 compiler, Wine, NSIS and Xvfb from Debian; wxWidgets
# for MSW built statically from Debian's own source package; GoogleTest for MinGW from
# /usr/src/googletest. Both are built once and kept under ${XDG_CACHE_HOME:-~/.cache}/vorlend,
# keyed by their version and options, so later runs only build the project.
#
# Environment:
#   LINUX_BUILD_DIR   the Linux build whose tools the Windows output is compared with (build)
#   WINDOWS_STEPS     the steps to run, of: setup build test compare package install (all of them)
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

build_dir=${1:-build-windows}
linux_build_dir=${LINUX_BUILD_DIR:-build}
steps=" ${WINDOWS_STEPS:-setup build test compare package install} "
jobs=$(nproc)
cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/vorlend
triple=x86_64-w64-mingw32
wx_version=3.2.2
started=$SECONDS

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
fi

step_wanted() { [[ $steps == *" $1 "* ]]; }
# The steps WINDOWS_STEPS leaves out, named at the start and the end of the run.
left_out=""
for step in setup build test compare package install; do
    step_wanted "$step" || left_out+=" $step"
done
[ -z "$left_out" ] || echo "== Left out (WINDOWS_STEPS):$left_out"
elapsed() { printf '%dm%02ds' $(((SECONDS - started) / 60)) $(((SECONDS - started) % 60)); }

# --- Set-up -------------------------------------------------------------------------------------

install_packages() {
    local packages=(g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev wine64 nsis
        xvfb xauth dpkg-dev cmake ninja-build googletest python3)
    local missing=() package
    for package in "${packages[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ ${#as_root[@]} -ne 0 ] && ! command -v sudo >/dev/null; then
        echo "Installing ${missing[*]} needs root (or sudo)." >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    "${as_root[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
}

# The first Debian (non-security) source this machine installs from: "URI SIGNED-BY", for a
# matching source entry (apt refuses two entries of one URI and suite with different keys).
debian_source() {
    local uri="" signed_by="" file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        uri=$(sed -nE 's/^URIs:[[:space:]]*([^[:space:]]+).*/\1/p' "$file" | grep -v -- '-security' | head -n 1)
        if [ -n "$uri" ]; then
            signed_by=$(sed -nE 's/^Signed-By:[[:space:]]*([^[:space:]]+).*/\1/p' "$file" | head -n 1)
            break
        fi
    done
    if [ -z "$uri" ]; then
        local line
        line=$(grep -hsE '^deb[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list |
            grep -v -- '-security' | head -n 1)
        signed_by=$(sed -nE 's/.*signed-by=([^] ]+).*/\1/p' <<<"$line")
        uri=$(sed -E 's/^deb[[:space:]]+(\[[^]]*\][[:space:]]+)?//' <<<"$line" | awk '{print $1}')
    fi
    echo "${uri:-http://deb.debian.org/debian} $signed_by"
}

# Debian's source package of wxWidgets, unpacked under the cache; prints its folder.
fetch_wx_source() {
    local sources_dir=$cache_root/src
    local unpacked=$sources_dir/wxwidgets3.2-$wx_version
    if [ ! -f "$unpacked/configure" ]; then
        if ! apt-cache showsrc wxwidgets3.2 2>/dev/null | grep -q '^Package:'; then
            local suite
            suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
            echo "Adding a deb-src entry for Debian $suite" >&2
            local uri signed_by
            read -r uri signed_by <<<"$(debian_source)"
            {
                printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\n' "$uri" "$suite"
                [ -z "$signed_by" ] || printf 'Signed-By: %s\n' "$signed_by"
            } | "${as_root[@]}" tee /etc/apt/sources.list.d/vorlend-deb-src.sources >/dev/null
            "${as_root[@]}" apt-get update -qq
        fi
        rm -rf "$sources_dir"
        mkdir -p "$sources_dir"
        (cd "$sources_dir" && apt-get source -qq wxwidgets3.2 >&2)
        local found
        found=$(find "$sources_dir" -mindepth 1 -maxdepth 1 -type d -name 'wxwidgets3.2-*' | head -n 1)
        [ -n "$found" ] || { echo "apt-get source wxwidgets3.2 gave no source folder" >&2; exit 1; }
        [ "$found" = "$unpacked" ] || mv "$found" "$unpacked"
    fi
    echo "$unpacked"
}

# wxWidgets for MSW: static, debug checks kept (a failed check is reported, not skipped), and only
# the libraries the programs use.
wx_options=(--host=$triple --with-msw --disable-shared --enable-unicode
    --with-zlib=sys --without-libpng --without-libjpeg --without-libtiff --without-expat
    --without-regex --without-liblzma --without-libcurl --without-opengl
    --disable-svg --disable-html --disable-xrc --disable-webview --disable-mediactrl --disable-stc
    --disable-richtext --disable-aui --disable-propgrid --disable-ribbon --disable-debugreport
    --disable-sound --disable-sockets --disable-ipv6 --disable-url --disable-protocol
    --disable-fs_inet --disable-webrequest --disable-precomp-headers)
wx_flags="CXXFLAGS=-O2 CFLAGS=-O2"

build_wx() {
    local key
    key=$(printf '%s\n' "$wx_version" "${wx_options[*]}" "$wx_flags" "$($triple-g++-posix -dumpfullversion)" |
        sha256sum | cut -c1-12)
    wx_prefix=$cache_root/wx-msw-$wx_version-$key
    if [ -f "$wx_prefix/.complete" ]; then
        echo "wxWidgets $wx_version for MSW: cached in $wx_prefix"
        return 0
    fi
    local source
    source=$(fetch_wx_source)
    echo "Building wxWidgets $wx_version for MSW into $wx_prefix (about 20 minutes on two cores)"
    rm -rf "$wx_prefix" "$cache_root/wx-msw-build"
    mkdir -p "$cache_root/wx-msw-build"
    (
        cd "$cache_root/wx-msw-build"
        # shellcheck disable=SC2086 # the flags are words on purpose
        "$source/configure" --prefix="$wx_prefix" "${wx_options[@]}" \
            CC=$triple-gcc-posix CXX=$triple-g++-posix $wx_flags >configure.log 2>&1 ||
            { tail -n 40 configure.log; exit 1; }
        nice make -j "$jobs" >make.log 2>&1 || { tail -n 60 make.log; exit 1; }
        make install >install.log 2>&1 || { tail -n 40 install.log; exit 1; }
    )
    rm -rf "$cache_root/wx-msw-build"
    touch "$wx_prefix/.complete"
}

build_googletest() {
    local version key
    version=$(dpkg-query -W -f='${Version}' googletest)
    key=$(printf '%s\n' "$version" "$($triple-g++-posix -dumpfullversion)" | sha256sum | cut -c1-12)
    gtest_prefix=$cache_root/gtest-mingw-$key
    if [ -f "$gtest_prefix/.complete" ]; then
        echo "GoogleTest for MinGW: cached in $gtest_prefix"
        return 0
    fi
    echo "Building GoogleTest $version for MinGW into $gtest_prefix"
    rm -rf "$gtest_prefix" "$cache_root/gtest-mingw-build"
    cmake -S /usr/src/googletest -B "$cache_root/gtest-mingw-build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$gtest_prefix" -DBUILD_SHARED_LIBS=OFF \
        -Dgtest_force_shared_crt=ON >/dev/null
    nice cmake --build "$cache_root/gtest-mingw-build" -j "$jobs" >/dev/null
    cmake --install "$cache_root/gtest-mingw-build" >/dev/null
    rm -rf "$cache_root/gtest-mingw-build"
    touch "$gtest_prefix/.complete"
}

if step_wanted setup; then
    echo "== Set-up"
    install_packages
    mkdir -p "$cache_root"
    build_wx
    build_googletest
    echo "Set-up done after $(elapsed)"
fi

# Every run of a Windows program here goes through this: Wine with a prefix of the build's own
# (so no setting of the user's own Wine leaks in), without Wine's debug chatter, and without
# offering to install Wine's Mono and Gecko, which nothing here needs.
write_wine_runner() {
    mkdir -p "$build_dir/wine"
    wine_prefix=$(cd "$build_dir" && pwd)/wine/prefix
    wine_runner=$(cd "$build_dir" && pwd)/wine/run
    cat >"$wine_runner" <<RUNNER
#!/bin/sh
export WINEPREFIX="$wine_prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
exec /usr/lib/wine/wine64 "\$@"
RUNNER
    chmod +x "$wine_runner"
    if [ ! -f "$wine_prefix/system.reg" ]; then
        echo "Making the Wine prefix $wine_prefix"
        env -u DISPLAY "$wine_runner" wineboot --init >/dev/null 2>&1 || true
    fi
    wait_for_wine
}

# Waits until every program of the build's Wine prefix has ended and its server with them.
wait_for_wine() {
    WINEPREFIX="$wine_prefix" /usr/lib/wine/wineserver -w
}

# --- Build --------------------------------------------------------------------------------------

if step_wanted build || step_wanted test || step_wanted compare || step_wanted package ||
    step_wanted install; then
    if ! step_wanted setup; then
        install_packages
        build_wx >/dev/null
        build_googletest >/dev/null
    fi
    write_wine_runner
fi

if step_wanted build; then
    echo "== Cross-build in $build_dir"
    launcher=()
    if command -v ccache >/dev/null; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64.cmake" \
        "${launcher[@]}" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
        -DwxWidgets_CONFIG_EXECUTABLE="$wx_prefix/bin/wx-config" \
        -DCMAKE_FIND_ROOT_PATH="$wx_prefix;$gtest_prefix" -DCMAKE_PREFIX_PATH="$gtest_prefix" \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$wine_runner" >/dev/null
    # Test discovery runs the test programs under Wine; without a display, so that nothing in
    # them can open a window.
    env -u DISPLAY cmake --build "$build_dir" -j "$jobs"
    wait_for_wine
    # Only Windows' own DLLs: nothing of the compiler's or the toolkit's.
    for program in ui/vorlend/vorlend ui/brindle/brindle cli/vorlend-cli cli/brindle-cli; do
        dlls=$($triple-objdump -p "$build_dir/$program.exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
        for dll in $dlls; do
            case "$dll" in
            kernel32.dll | user32.dll | gdi32.dll | advapi32.dll | shell32.dll | ole32.dll | \
                oleaut32.dll | comctl32.dll | comdlg32.dll | uxtheme.dll | winspool.drv | \
                winmm.dll | shlwapi.dll | version.dll | ws2_32.dll | rpcrt4.dll | oleacc.dll | \
                msvcrt.dll | imm32.dll | winhttp.dll | api-ms-win-*) ;;
            *) echo "$program.exe needs $dll, which Windows does not have" >&2; exit 1 ;;
            esac
        done
    done
    echo "Built after $(elapsed): the four programs need only Windows' own DLLs"
fi

# --- Test ---------------------------------------------------------------------------------------

if step_wanted test; then
    echo "== Test under Wine"
    gui_labels="^ui/"
    # Without a display a log message of a console program stays on stderr; with one it would
    # become a message box waiting for a click.
    env -u DISPLAY ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j "$jobs" \
        -LE "$gui_labels"
    wait_for_wine
    GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
        sh -c "ctest --test-dir '$build_dir' --output-on-failure --no-tests=error -j 1 -L '$gui_labels'; \
               status=\$?; WINEPREFIX='$wine_prefix' /usr/lib/wine/wineserver -w; exit \$status"
    echo "Tested after $(elapsed)"
fi

# --- The same files as the Linux build ----------------------------------------------------------

if step_wanted compare; then
    echo "== Compare with the Linux build in $linux_build_dir"
    bash scripts/deps.sh build >/dev/null
    if [ ! -f "$linux_build_dir/build.ninja" ]; then
        cmake -S . -B "$linux_build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    fi
    cmake --build "$linux_build_dir" -j "$jobs" --target vorlend-cli brindle-cli make_demo_tank >/dev/null
    bash scripts/compare_windows.sh "$linux_build_dir" "$build_dir" "$wine_runner"
    wait_for_wine
    echo "Compared after $(elapsed)"
fi

# --- Package ------------------------------------------------------------------------------------

if step_wanted package; then
    echo "== Package"
    (cd "$build_dir" && cpack -G NSIS >/dev/null && cpack -G ZIP >/dev/null)
    ls -l "$build_dir"/Vorlend-*-win64.exe "$build_dir"/Vorlend-*-win64.zip
    # The zip holds the four programs, stripped as the installer's are: no symbol table.
    unpacked=$(mktemp -d)
    python3 -m zipfile -e "$build_dir"/Vorlend-*-win64.zip "$unpacked"
    programs=("$unpacked"/*/bin/*.exe)
    zip_fault=""
    [ ${#programs[@]} -eq 4 ] || zip_fault="the zip holds ${#programs[@]} programs, not 4"
    for program in "${programs[@]}"; do
        symbols=$($triple-objdump -t "$program")
        grep -q '^no symbols' <<<"$symbols" ||
            zip_fault="$(basename "$program") in the zip is not stripped"
    done
    rm -rf "$unpacked"
    [ -z "$zip_fault" ] || { echo "$zip_fault" >&2; exit 1; }
    echo "Packaged after $(elapsed)"
fi

# --- The installer, as a user runs it -----------------------------------------------------------

if step_wanted install; then
    echo "== Install, use and uninstall"
    bash scripts/windows_installer.sh "$build_dir"/Vorlend-*-win64.exe "$build_dir"
    echo "Installer tried after $(elapsed)"
fi

echo "windows.sh: done in $(elapsed)${left_out:+; left out (WINDOWS_STEPS):$left_out}"
