#!/usr/bin/env bash
# quillet-cli encrypt-file, decrypt-file and md5 on real files, compared with md5sum
# and openssl. Usage: file_tools_test.sh QUILLET_CLI
set -u

CLI=${1:?usage: file_tools_test.sh QUILLET_CLI}
. "$(dirname "$0")/cli_test_support.sh"

expect_status() {  # expected status, description, command...
  local want=$1 what=$2
  shift 2
  "$@"
  local got=$?
  [ "$got" -eq "$want" ] || fail "$what: exit status $got, expected $want"
}

size_of() { stat -c %s "$1"; }
upper() { tr 'a-f' 'A-F'; }

# encrypt|decrypt PASSWORD SOURCE TARGET [OPTION...]
encrypt() { printf '%s\n' "$1" | "$CLI" --password-stdin encrypt-file "${@:2}"; }
decrypt() { printf '%s\n' "$1" | "$CLI" --password-stdin decrypt-file "${@:2}"; }

# Files around block and chunk boundaries (2 MiB = 2097152 bytes).
sizes=(1 15 16 17 2097151 2097152 2097153 4194305)
declare -A cipher_size=([1]=32 [16]=32 [17]=48 [2097152]=2097168 [2097153]=2097200 [4194305]=4194368)
for size in "${sizes[@]}"; do
  plain="$WORK/plain-$size"
  head -c "$size" /dev/urandom >"$plain"

  ours=$("$CLI" md5 --lower "$plain")
  theirs=$(md5sum <"$plain" | cut -d' ' -f1)
  [ "$ours" = "$theirs" ] || fail "md5 of $size bytes: $ours, md5sum says $theirs"
  [ "$("$CLI" md5 "$plain")" = "$(printf '%s' "$theirs" | upper)" ] || fail "md5 of $size bytes is not upper case by default"

  expect_status 0 "encrypting $size bytes" encrypt "pass word" "$plain" "$WORK/cipher" --force
  if [ -n "${cipher_size[$size]:-}" ] && [ "$(size_of "$WORK/cipher")" -ne "${cipher_size[$size]}" ]; then
    fail "$size bytes became $(size_of "$WORK/cipher") cipher bytes, expected ${cipher_size[$size]}"
  fi
  expect_status 0 "decrypting $size bytes" decrypt "pass word" "$WORK/cipher" "$WORK/back" --force
  cmp -s "$plain" "$WORK/back" || fail "round trip of $size bytes changed the data"
done

# The cipher chunks are AES-256-CBC with the length block as the last block. With a
# password of 32 bytes in the code page (16 Chinese characters) the key is those
# bytes; the built-in chaining value is not known here, so openssl decrypts with a
# zero one, which spoils only the first block of each chunk.
if command -v openssl >/dev/null 2>&1; then
  password=中文密码中文密码中文密码中文密码
  key=$(printf '%s' "$password" | iconv -f UTF-8 -t GB18030 | od -An -v -tx1 | tr -d ' \n')
  [ ${#key} -eq 64 ] || fail "the test password is not 32 bytes in GB18030"
  plain="$WORK/plain-2097253"
  head -c 2097253 /dev/urandom >"$plain"
  expect_status 0 "encrypting for openssl" encrypt "$password" "$plain" "$WORK/cipher" --force
  for chunk in 0 1; do
    plain_size=$((chunk == 0 ? 2097152 : 101))
    cipher_bytes=$((chunk == 0 ? 2097168 : 128))
    dd if="$WORK/cipher" bs=2097168 skip=$chunk count=1 status=none |
      openssl enc -d -aes-256-cbc -nopad -K "$key" -iv 00000000000000000000000000000000 -out "$WORK/chunk" ||
      fail "openssl could not decrypt chunk $chunk"
    [ "$(size_of "$WORK/chunk")" -eq "$cipher_bytes" ] || fail "chunk $chunk has $(size_of "$WORK/chunk") bytes"
    cmp -s <(tail -c +17 "$WORK/chunk" | head -c $((plain_size - 16))) \
      <(dd if="$plain" bs=2097152 skip=$chunk count=1 status=none | tail -c +17) ||
      fail "chunk $chunk does not hold the plain bytes"
    count=$(tail -c 16 "$WORK/chunk" | head -c 1 | od -An -tu1 | tr -d ' ')
    [ "$count" -eq $((plain_size % 16 == 0 ? 16 : plain_size % 16)) ] || fail "chunk $chunk counts $count bytes"
  done
else
  echo "openssl not installed: the cipher format is not checked against it"
fi

# Refusals leave the files as they were and report on standard error only.
echo "precious" >"$WORK/source"
: >"$WORK/empty"
ln "$WORK/source" "$WORK/hard-link"
expect_status 1 "encrypting a file onto itself" encrypt pw "$WORK/source" "$WORK/source" --force 2>"$WORK/err"
grep -q "file operation failed" "$WORK/err" || fail "no message for a target that is the source: $(cat "$WORK/err")"
expect_status 1 "encrypting onto a hard link of the source" encrypt pw "$WORK/source" "$WORK/hard-link" --force 2>/dev/null
[ "$(cat "$WORK/source")" = "precious" ] || fail "the source changed"
expect_status 1 "encrypting an empty file" encrypt pw "$WORK/empty" "$WORK/from-empty" 2>"$WORK/err"
grep -q "bad data" "$WORK/err" || fail "an empty source does not say bad data: $(cat "$WORK/err")"
[ ! -e "$WORK/from-empty" ] || fail "an empty source made a target"
expect_status 1 "encrypting a missing file" encrypt pw "$WORK/missing" "$WORK/out" 2>/dev/null
expect_status 1 "encrypting into a missing folder" encrypt pw "$WORK/source" "$WORK/no/out" 2>/dev/null

echo "kept" >"$WORK/old"
printf 'not a cipher file' >"$WORK/odd"
expect_status 1 "decrypting a file of 17 bytes" decrypt pw "$WORK/odd" "$WORK/old" --force 2>"$WORK/err"
grep -q "encryption or decryption failed" "$WORK/err" || fail "a damaged file is not a cipher failure: $(cat "$WORK/err")"
[ "$(cat "$WORK/old")" = "kept" ] || fail "a failed decryption changed the target"

encrypt right "$WORK/source" "$WORK/source.cipher"
decrypt wrong "$WORK/source.cipher" "$WORK/garbage" 2>/dev/null
[ $? -le 1 ] || fail "a wrong password did more than fail"

# An existing target is replaced only with --force: a wrong password is not always
# recognised, and the target would be lost to garbage. New plain files are private.
for tool in encrypt decrypt; do
  from=$([ $tool = encrypt ] && echo "$WORK/source" || echo "$WORK/source.cipher")
  echo "older" >"$WORK/existing"
  expect_status 1 "$tool-file onto an existing file" $tool right "$from" "$WORK/existing" 2>"$WORK/err"
  grep -q "already exists; use --force" "$WORK/err" || fail "$tool-file: no message for an existing target: $(cat "$WORK/err")"
  [ "$(cat "$WORK/existing")" = "older" ] || fail "$tool-file replaced an existing target without --force"
  ln -sf "$WORK/nowhere" "$WORK/dangling"
  expect_status 1 "$tool-file onto a dangling link" $tool right "$from" "$WORK/dangling" 2>/dev/null
  expect_status 0 "$tool-file --force onto an existing file" $tool right "$from" "$WORK/existing" --force
done
cmp -s "$WORK/existing" "$WORK/source" || fail "decrypt-file --force did not write the plain file"
(umask 022 && decrypt right "$WORK/source.cipher" "$WORK/private")
[ "$(stat -c %a "$WORK/private")" = 600 ] || fail "a new plain file is not private: $(stat -c %a "$WORK/private")"
(umask 022 && encrypt right "$WORK/source" "$WORK/public.cipher")
[ "$(stat -c %a "$WORK/public.cipher")" = 644 ] || fail "a new cipher file has mode $(stat -c %a "$WORK/public.cipher")"

# A file size limit makes the write fail with the system's reason; no signal kills
# the program, and an existing target stays as it was.
head -c 300000 /dev/urandom >"$WORK/large"
echo "kept" >"$WORK/limited"
(ulimit -f 100 && encrypt pw "$WORK/large" "$WORK/limited" --force 2>"$WORK/err")
status=$?
[ $status -eq 1 ] || fail "encrypt-file under a file size limit: exit status $status"
grep -q "file operation failed (File too large); '$WORK/limited' is as it was" "$WORK/err" ||
  fail "no reason for the failure, or not what became of the target: $(cat "$WORK/err")"
[ "$(cat "$WORK/limited")" = "kept" ] || fail "a failed write changed the target"

# A full disk (a small file system in a mount namespace of its own, as root): each
# message says what became of the target, which is so afterwards.
if [ "$(id -u)" -eq 0 ]; then
  encrypt pw "$WORK/large" "$WORK/large.cipher" --force
  mkdir "$WORK/disk"
  export CLI WORK
  unshare -m bash -c '
    mount -t tmpfs -o size=128k tmpfs "$WORK/disk" || exit 3
    echo kept > "$WORK/disk/kept"
    for job in "encrypt-file $WORK/large" "decrypt-file $WORK/large.cipher"; do
      set -- $job
      printf "pw\n" | "$CLI" --password-stdin "$1" "$2" "$WORK/disk/kept" --force 2>> "$WORK/full.err"
      echo "status $?" >> "$WORK/full.err"
      printf "pw\n" | "$CLI" --password-stdin "$1" "$2" "$WORK/disk/new" 2>> "$WORK/full.err"
      echo "status $?" >> "$WORK/full.err"
    done
    [ "$(cat "$WORK/disk/kept")" = kept ] || echo "a target changed" >> "$WORK/full.err"
    [ ! -e "$WORK/disk/new" ] || echo "a target was made" >> "$WORK/full.err"
    ls -A "$WORK/disk" >> "$WORK/full.err"
  '
  [ $? -eq 3 ] && fail "cannot mount a small file system"
  expected="quillet-cli: cannot encrypt '$WORK/large' into '$WORK/disk/kept': file operation failed (No space left on device); '$WORK/disk/kept' is as it was
status 1
quillet-cli: cannot encrypt '$WORK/large' into '$WORK/disk/new': file operation failed (No space left on device); no file was made
status 1
quillet-cli: cannot decrypt '$WORK/large.cipher' into '$WORK/disk/kept': file operation failed (No space left on device); '$WORK/disk/kept' is as it was
status 1
quillet-cli: cannot decrypt '$WORK/large.cipher' into '$WORK/disk/new': file operation failed (No space left on device); no file was made
status 1
kept"
  [ "$(cat "$WORK/full.err")" = "$expected" ] || fail "full disk:"$'\n'"$(cat "$WORK/full.err")"$'\n'"--- expected:"$'\n'"$expected"
fi

# The key takes 32 bytes of GB18030: a longer password, or one with a zero byte,
# would decrypt with a part of it alone; both are refused before any file is made.
expect_status 1 "encrypting with a password of 17 Chinese characters" \
  encrypt "$(printf '密%.0s' {1..17})" "$WORK/source" "$WORK/too-long" 2>"$WORK/err"
grep -q "longer than 32 bytes" "$WORK/err" || fail "no message for a long password: $(cat "$WORK/err")"
printf 'ab\0cd\n' | "$CLI" --password-stdin decrypt-file "$WORK/source.cipher" "$WORK/zero" 2>"$WORK/err"
[ $? -eq 1 ] && grep -q "zero byte" "$WORK/err" || fail "a password with a zero byte is taken: $(cat "$WORK/err")"
[ ! -e "$WORK/too-long" ] && [ ! -e "$WORK/zero" ] || fail "a refused password still made a target"

# Without a terminal, success prints nothing.
encrypt pw "$WORK/source" "$WORK/quiet" 2>"$WORK/err" >"$WORK/out"
[ ! -s "$WORK/err" ] && [ ! -s "$WORK/out" ] || fail "encrypt-file printed something without a terminal"

# md5 of texts and the comparison.
[ "$("$CLI" md5 --string abc)" = "900150983CD24FB0D6963F7D28E17F72" ] || fail "md5 of abc"
[ "$("$CLI" md5 --lower --string '')" = "d41d8cd98f00b204e9800998ecf8427e" ] || fail "md5 of the empty text"
chinese=$(printf '中文密码' | iconv -f UTF-8 -t GB18030 | md5sum | cut -d' ' -f1)
[ "$("$CLI" md5 --lower --string '中文密码')" = "$chinese" ] || fail "md5 of a Chinese text is not that of its GB18030 bytes"

out=$("$CLI" md5 --string abc --check 900150983cd24fb0d6963f7d28e17f72)
[ $? -eq 0 ] || fail "a check value in lower case does not match"
[ "$(printf '%s\n' "$out" | tail -n 1)" = "Check result: MD5 == check value" ] || fail "check result: $out"
out=$("$CLI" md5 --string abc --check ' 900150983cd24fb0d6963f7d28e17f72 ')
[ $? -eq 0 ] || fail "a check value with spaces around it does not match"
out=$("$CLI" md5 --string abc --check '900150983cd24fb0 d6963f7d28e17f72')
[ $? -eq 1 ] || fail "a check value with a space inside matches"
[ "$(printf '%s\n' "$out" | tail -n 1)" = "Check result: MD5 != check value" ] || fail "check result: $out"

expect_status 1 "md5 of a missing file" "$CLI" md5 "$WORK/missing" 2>/dev/null
expect_status 2 "md5 without a file or text" "$CLI" md5 2>/dev/null
expect_status 2 "md5 with a file and a text" "$CLI" md5 "$WORK/source" --string x 2>/dev/null

finish "file tool"
