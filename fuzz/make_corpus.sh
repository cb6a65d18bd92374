#!/usr/bin/env bash
# Remakes the seed corpora in fuzz/corpus/ from the examples and a few
# hand-made edge cases. The binary seeds (a binary TAG list, binary indexes,
# work files) are made by running a built qev on the examples.
#
#   fuzz/make_corpus.sh [PATH-TO-QEV]    (default: build-fuzz/qev)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
qev=${1:-$root/build-fuzz/qev}
[[ $qev = /* ]] || qev=$PWD/$qev
[[ -x $qev ]] || { echo "no qev at $qev: build it first" >&2; exit 1; }
corpus=$root/fuzz/corpus
examples=$root/examples
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for t in tag_line index_line binary_tag_list binary_index work_record command_line conversion check; do
  rm -rf "${corpus:?}/$t"
  mkdir -p "$corpus/$t"
done

# One seed per line of the example lists.
split_lines() {  # FILE TARGET PREFIX
  local n=0 line
  while IFS= read -r line || [[ -n $line ]]; do
    n=$((n + 1))
    printf '%s\n' "$line" > "$corpus/$2/$3-$(printf %02d $n)"
  done < "$1"
}
split_lines "$examples/sample.tgl" tag_line sample
split_lines "$examples/sample.idx" index_line sample

seed() {  # TARGET NAME PRINTF-FORMAT
  # shellcheck disable=SC2059  # the seed is written as a printf format
  printf "$3" > "$corpus/$1/$2"
}
seed tag_line drive 'A:FILE.TXT(12):drive letter\r\n'
seed tag_line pointer-blanks '  name.txt   <  42  >  :  text\r\n'
seed tag_line unclosed 'FILE.TXT (12\r\n'
seed tag_line huge-number 'FILE.TXT(4294967296)\r\n'
seed tag_line bare-tab 'FILE.TXT\t7\t:x\r\n'
seed tag_line cr-in-name 'FI\rLE.TXT 3\r\n'
seed tag_line colon-only ':\r\n'
seed tag_line sjis-name '\x83\x5C\\\x83\x5C.TXT(1):\x8a\xbf\r\n'
seed tag_line list-jump 'LIST_JUMP:OTHER.KGL\r\n'
seed tag_line env-name '%%QEVDIR%%\\DOC.TXT<0>\r\n'
seed index_line no-location '>KEY = rest of the name\r\n'
# shellcheck disable=SC2016  # a literal "$" key
seed index_line dollar '$KEY=FILE.TXT(3)\r\n'
seed index_line no-equals 'KEY FILE.TXT\r\n'
seed index_line empty-name 'KEY =\r\n'
seed index_line colon-rest 'K=F.TXT:rest of line\r\n'
seed index_line drive 'K = A:FILE.TXT(3) tail text\r\n'
seed index_line pointer 'K\t=\tFILE.TXT\t<99>\r\n'
seed index_line bad-number 'K = FILE.TXT (1x)\r\n'
seed index_line unclosed 'K = FILE.TXT <12\r\n'

# Binary files made by qev from the examples, run where the lists name
# their TAG files.
cp -rp "$examples/." "$work/"
(
  cd "$work"
  export TZ=UTC
  "$qev" TBT sample.tgl list.kgl > /dev/null 2>&1
  "$qev" TBI sample.tgl tags.bdx > /dev/null 2>&1
  "$qev" IBI sample.idx index.bdx > /dev/null 2>&1
  "$qev" TBI -D sample.tgl dump1.bdx > /dev/null 2>&1
  mv QEV#* tags.work
  "$qev" IBI -D sample.idx dump2.bdx > /dev/null 2>&1
  mv QEV#* index.work
)
cp "$work/list.kgl" "$corpus/binary_tag_list/sample.kgl"
head -c 2100 "$work/list.kgl" > "$corpus/binary_tag_list/cut-record"
# A header that announces more files and records than it holds.
{ printf '\x64\x00\xff\x7f'; printf 'VROOK_LIST\0\0'; printf 'A.TXT\0\0\0\0\0\0\0'; } > "$work/h"
head -c 2000 /dev/zero >> "$work/h"
head -c 2000 "$work/h" > "$corpus/binary_tag_list/big-counts"
cp "$work/tags.bdx" "$corpus/binary_index/tags.bdx"
cp "$work/index.bdx" "$corpus/binary_index/index.bdx"
head -c 4104 /dev/zero > "$corpus/binary_index/table-only"
cp "$work/tags.work" "$corpus/work_record/tags.work"
cp "$work/index.work" "$corpus/work_record/index.work"
seed work_record cut-name 'NAME.TXT'
seed work_record cut-block 'NAME.TXT\0('
seed work_record no-key 'NAME.TXT\0\0\0\0\0\0\r\n\0'
seed work_record blank-key 'A\0<\x10\0\0\0   \t \r\n\0B\0(\x01\0\0\0key\r\n\0'

seed command_line modes 'TTT\0in.tgl\0out.txt'
seed command_line options 'ibi\0-L\0/p\0-d\0x.idx'
seed command_line default-name 'TBT\0dir.d/list'
seed command_line third-name 'ITI\0a\0b\0c'
seed command_line bad-option 'TTI\0-X'
seed command_line empty-names 'TBI\0\0\0-P'

# Whole runs: the first byte picks the mode (see conversion.cpp), the rest
# is a list naming the TAG files of the run's directory.
tags='DOC.TXT(2):second\r\ndoc.txt <14> :pointer\r\nSub\\Note.txt 2\r\nMEMO.TXT(3)\r\nLIST_JUMP:NEXT.KGL\r\nnone.txt(1):missing\r\n%%QEVDIR%%\\MEMO.TXT<9>\r\n'
index='Doc = DOC.TXT (2) rest\r\nMemo = memo.txt <9>\r\n>Jump = NEXT.IDX\r\nNote = SUB\\NOTE.TXT 2\r\n'
seed conversion ttt-p "\x12$tags"
seed conversion ttt-l "\x0a$tags"
seed conversion tbt "\x00$tags"
seed conversion tbi-d "\x21$tags"
seed conversion tti "\x03$index"
seed conversion iti-l "\x4f$index"
seed conversion ibi "\x05$index"
seed conversion ibt-options-first "\x84$index"
{ printf '\x0a'; cat "$corpus/binary_tag_list/sample.kgl"; } > "$corpus/conversion/kgl-to-text"
{ printf '\x06'; cat "$corpus/binary_index/index.bdx"; } > "$corpus/conversion/bdx-to-text"

# check: a mode byte (see check.cpp), then a list of any form.
{ printf '\x01'; cat "$examples/sample.tgl"; } > "$corpus/check/tgl-files"
{ printf '\x02'; cat "$examples/sample.idx"; } > "$corpus/check/idx-json"
{ printf '\x01'; cat "$corpus/binary_tag_list/sample.kgl"; } > "$corpus/check/kgl-files"
{ printf '\x00'; cat "$corpus/binary_index/index.bdx"; } > "$corpus/check/bdx"
{ printf '\x01'; cat "$corpus/binary_index/tags.bdx"; } > "$corpus/check/tags-bdx-files"
seed check refs '\x01DOC.TXT(3):x\r\nDOC.TXT<5>:inside\r\nmemo.txt<4>\r\nNONE.TXT(1)\r\n'

echo "corpus: $(find "$corpus" -type f | wc -l) files, $(find "$corpus" -type f -exec cat {} + | wc -c) bytes"
