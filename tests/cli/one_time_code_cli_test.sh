#!/usr/bin/env bash
# One-time codes and extra fields through quillet-cli: codes agree with oathtool's
# for the same secret and moment (6 and 8 digits, 30- and 60-second periods, SHA1,
# SHA256, SHA512); secrets come from standard input and never show in any output
# without --show-password; a wrong secret is refused and nothing is written; the
# first format finds a code in an otpauth:// remark line but takes no code field.
# Usage: one_time_code_cli_test.sh QUILLET_CLI
set -u

CLI=${1:?usage: one_time_code_cli_test.sh QUILLET_CLI}
. "$(dirname "$0")/cli_test_support.sh"
export QUILLET_SETTINGS_DIR="$WORK/settings" LC_ALL=C.UTF-8
PW='Vault-Pa55'
FLOOR=(--kdf-memory 19 --kdf-passes 2)
SECRET='JBSWY3DPEHPK3PXPGEZDGNBVGY3TQOJQ'
PIN='secret-pin-7310'

# q INPUT ARGS...: run_cli, and no secret in what it printed.
q() {
  run_cli "$@"
  local s
  for s in "$PW" "$SECRET" "$PIN"; do
    if grep -qF -- "$s" "$WORK/out" "$WORK/err"; then fail "a secret appears in the output of: ${*:2}"; fi
  done
}

oath() {  # oath TIME [OPTIONS...]: oathtool's code for the secret at TIME (SHA1 unless --totp=HASH)
  local at=$1
  shift
  case " $* " in *" --totp="*) ;; *) set -- --totp "$@" ;; esac
  oathtool "$@" --now="@$at" -b "$SECRET"
}

test_codes_agree_with_oathtool() {
  if ! command -v oathtool >/dev/null; then
    echo "note: oathtool is not installed; its comparison is left out"
    return
  fi
  DB="$WORK/codes.psw"
  q "$PW"$'\n' new "$DB" "${FLOOR[@]}"
  q "$PW"$'\n' add-category "$DB" c
  local name query options uri t want
  # name | URI query after the secret | oathtool options
  while IFS='|' read -r name query options; do
    uri="otpauth://totp/Example:$name?secret=$SECRET$query"
    q "$PW"$'\n'"$uri"$'\n' add-account "$DB" c "$name" --ask-otp
    expect 0
    for t in 0 59 1111111109 1234567890 2000000000 4102444800; do
      # shellcheck disable=SC2086
      want=$(oath "$t" $options)
      q "$PW"$'\n' totp "$DB" c "$name" --at "$t"
      [ "$STATUS" = 0 ] && [ "$OUT" = "$want" ] || fail "$name at $t: got '$OUT' (status $STATUS), oathtool says '$want'"
    done
  done <<'TABLE'
sha1-6|&issuer=Example|
sha1-8|&digits=8|--digits=8
sha1-60s|&period=60|--time-step-size=60s
sha256-8|&algorithm=SHA256&digits=8|--totp=sha256 --digits=8
sha512-6-60s|&algorithm=SHA512&period=60|--totp=sha512 --time-step-size=60s
TABLE
  # A bare base32 secret (grouped, lower case) is the default kind of code.
  q "$PW"$'\n'"$(echo "$SECRET" | tr 'A-Z' 'a-z' | sed 's/..../& /g')"$'\n' add-account "$DB" c bare --ask-otp
  expect 0
  q "$PW"$'\n' totp "$DB" c bare --at 1111111109
  expect 0 "$(oath 1111111109)"
  expect_err "valid for 1 more seconds"
}

test_fields_shown_masked_and_edited() {
  DB="$WORK/fields.psw"
  q "$PW"$'\n' new "$DB" "${FLOOR[@]}"
  q "$PW"$'\n' add-category "$DB" bank
  q "$PW"$'\n'"$SECRET"$'\n'"$PIN"$'\n' add-account "$DB" bank card --field 'Branch=North, 2nd floor' \
    --ask-otp --ask-field PIN --field '问题=第一只宠物'
  expect 0
  q "$PW"$'\n' show "$DB" bank card
  expect 0
  [ "$(grep '^Field:' "$WORK/out")" = $'Field:    Branch = North, 2nd floor\nField:    问题 = 第一只宠物\nField:    PIN = ********  (protected)' ] ||
    fail "show lists the fields: $OUT"
  grep -q '^OTP:      SHA1, 6 digits every 30 s' "$WORK/out" || fail "show names the code's kind: $OUT"
  run_cli "$PW"$'\n' show "$DB" bank card --show-password
  grep -qF "PIN = $PIN  (protected)" "$WORK/out" || fail "--show-password shows the protected value: $OUT"
  grep -qF "OTP:      otpauth://totp/card?secret=$SECRET" "$WORK/out" || fail "--show-password shows the URI: $OUT"

  q "$PW"$'\n' edit "$DB" bank card --remove-field Branch --field '问题=changed' --remove-otp
  expect 0
  q "$PW"$'\n' show "$DB" bank card
  [ "$(grep -c '^Field:' "$WORK/out")" = 2 ] && grep -q '问题 = changed' "$WORK/out" || fail "edit: $OUT"
  grep -q '^OTP:' "$WORK/out" && fail "--remove-otp left the code: $OUT"
  q "$PW"$'\n' totp "$DB" bank card
  expect 1
  expect_err "has no one-time code"

  # Refused before anything is written: each wrong setup, a field without '=', a
  # field name too long; the file stays as it was.
  cp "$DB" "$WORK/before.psw"
  local wrong
  for wrong in 'not base32!' 'otpauth://hotp/x?secret=JBSWY3DP&counter=1' "otpauth://totp/x?secret=$SECRET&digits=5" \
    "otpauth://totp/x?secret=$SECRET&algorithm=MD5" ''; do
    q "$PW"$'\n'"$wrong"$'\n' edit "$DB" bank card --ask-otp
    expect 1
    expect_err "nothing was changed"
    cmp -s "$DB" "$WORK/before.psw" || fail "a refused setup '$wrong' changed the file"
  done
  q "$PW"$'\n' edit "$DB" bank card --field NoValue
  expect 2
  q "$PW"$'\n' edit "$DB" bank card --field "$(printf 'n%.0s' {1..257})=v"
  expect 1
  cmp -s "$DB" "$WORK/before.psw" || fail "a refused field changed the file"
  # Format 1 holds no extra fields: the downgrade is refused and names the account.
  q "$PW"$'\n' downgrade "$DB"
  expect 1
  expect_err $'card\textra fields (format 1 holds none)'
  cmp -s "$DB" "$WORK/before.psw" || fail "a refused downgrade changed the file"
}

test_first_format() {
  DB="$WORK/one.psw"
  q "$PW"$'\n' new --format 1 "$DB"
  q "$PW"$'\n' add-category "$DB" c
  # The person's own remark line is where the first format keeps a code.
  q "$PW"$'\n' add-account "$DB" c site --remark "PIN below"$'\n'"otpauth://totp/site?secret=$SECRET&digits=8"
  expect 0
  if command -v oathtool >/dev/null; then
    q "$PW"$'\n' totp "$DB" c site --at 1234567890
    expect 0 "$(oath 1234567890 --digits=8)"
  fi
  cp "$DB" "$WORK/before.psw"
  # No code field and no extra fields: refused before the secret is read.
  q "$PW"$'\n'"$SECRET"$'\n' edit "$DB" c site --ask-otp
  expect 1
  expect_err "format 1"
  q "$PW"$'\n' edit "$DB" c site --field a=b
  expect 1
  expect_err "upgrade"
  cmp -s "$DB" "$WORK/before.psw" || fail "format 1 was changed"
}

test_codes_agree_with_oathtool
test_fields_shown_masked_and_edited
test_first_format
finish "one-time code CLI"
