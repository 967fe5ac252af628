#!/usr/bin/env bash
# build-ffmpeg.sh DIR: the media converter Tesvel ships, a small static 32-bit
# ffmpeg.exe cross-compiled from Debian's ffmpeg source package. It is built
# once per machine into a cache keyed by the source version and copied to
# DIR/ffmpeg/ffmpeg.exe; a fresh clone reuses the cached program.
set -euo pipefail
dir=$1
cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/zelk

fail() {
  echo "build-ffmpeg: $*" >&2
  exit 1
}

# The version apt-get source would fetch, from the name of its .dsc file.
dsc=$(apt-get source --print-uris -q ffmpeg 2>/dev/null | awk '$2 ~ /^ffmpeg_.*\.dsc$/ {print $2; exit}')
[ -n "$dsc" ] || fail "apt-get source --print-uris ffmpeg found no source package (deb-src lines missing?)"
version=${dsc#ffmpeg_}
version=${version%.dsc}
cache=$cache_root/ffmpeg-$version
mkdir -p "$cache_root"

# Only what the converter's fixed command line needs: read the common audio
# and video formats, resample the audio, write FLV (Sorenson video, Flash
# ADPCM audio, the FLV muxer's own defaults). Few components keep a clean
# 2-core machine's build short.
demuxers=wav,mp3,aac,avi,mov,flv,asf,mpegps,mpegts,mpegvideo,ogg,matroska,aiff,au,h264,m4v
decoders=pcm_s16le,pcm_s16be,pcm_u8,pcm_s24le,pcm_s32le,pcm_f32le,pcm_alaw,pcm_mulaw
decoders=$decoders,adpcm_ms,adpcm_ima_wav,adpcm_swf,mp1,mp2,mp3,aac,vorbis,wmav1,wmav2
decoders=$decoders,mpeg1video,mpeg2video,mpeg4,msmpeg4v1,msmpeg4v2,msmpeg4v3,wmv1,wmv2
decoders=$decoders,h263,h264,flv,mjpeg,vp6f,rawvideo
parsers=mpegaudio,aac,mpegvideo,mpeg4video,h264,h263,vorbis,mjpeg
filters=aresample,aformat,anull,atrim,format,null,scale,trim

# Runs in a subshell of its own, so its work folder goes on every way out.
build() {
  work=$(mktemp -d "$cache_root/ffmpeg-build.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  cd "$work"
  apt-get source -q ffmpeg >source.log 2>&1 || { cat source.log >&2; fail "apt-get source ffmpeg failed"; }
  local source
  source=$(ls -d ffmpeg-*/ | head -n 1)
  cd "$source"
  ./configure --enable-cross-compile --target-os=mingw32 --arch=x86 --cross-prefix=i686-w64-mingw32- \
    --disable-x86asm --disable-everything --disable-autodetect --disable-network --disable-doc \
    --disable-ffplay --disable-ffprobe --disable-avdevice --disable-postproc --disable-debug \
    --enable-static --disable-shared --extra-ldflags=-static \
    --enable-protocol=file,pipe \
    --enable-demuxer=$demuxers --enable-decoder=$decoders --enable-parser=$parsers \
    --enable-muxer=flv --enable-encoder=flv,adpcm_swf \
    --enable-filter=$filters --enable-swresample --enable-swscale \
    >"$work/configure.log" 2>&1 || { tail -n 40 "$work/configure.log" >&2; tail -n 40 ffbuild/config.log >&2 || true; fail "configure failed"; }
  make -j"$(nproc)" ffmpeg.exe >"$work/make.log" 2>&1 || { tail -n 60 "$work/make.log" >&2; fail "make failed"; }
  i686-w64-mingw32-strip ffmpeg.exe
  mkdir -p "$cache.new"
  cp ffmpeg.exe "$cache.new/ffmpeg.exe"
  rm -rf "$cache"
  mv "$cache.new" "$cache"
}

# Several build folders of one machine may ask at once: one builds, the
# others wait and take its result.
exec 9>"$cache_root/ffmpeg.lock"
flock 9
if [ ! -f "$cache/ffmpeg.exe" ]; then
  (build)
  [ -f "$cache/ffmpeg.exe" ] || fail "no ffmpeg.exe after the build"
fi
mkdir -p "$dir/ffmpeg"
if ! cmp -s "$cache/ffmpeg.exe" "$dir/ffmpeg/ffmpeg.exe"; then
  cp "$cache/ffmpeg.exe" "$dir/ffmpeg/ffmpeg.exe.new"
  mv "$dir/ffmpeg/ffmpeg.exe.new" "$dir/ffmpeg/ffmpeg.exe"
fi
