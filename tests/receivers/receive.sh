#!/bin/sh
# A real fax, received by a real Linux fax receiver, then carried into a
# Lastuser file by the program.
#
#   receive.sh hylafax|mgetty SOURCE_DIR BUILD_DIR TROVANE
#
# Two iaxmodems on loopback call each other directly (no PBX): efax sends
# a page from modem A with a station ID (TSI) of this test's choice, and
# the receiver answers on modem B: HylaFAX's faxgetty (on a copy of the
# spool, with a receive script of the test's own, so that no mail is sent)
# or mgetty 1.2.1 built with Class 1 by tools/build-mgetty. All of it runs
# in a mount and network namespace of the test's own (unshare -mn): its
# own loopback, and tmpfs over /var/lock, /etc/iaxmodem, /var/log/iaxmodem,
# /dev (the modems' device links; the few devices the programs use are
# bound in) and the receiver's spool, so nothing is written into the
# machine. The receiver is stopped first, then the modems, each by its
# PID, with KILL after a few seconds; nothing is left running.
#
# The test then checks the receiver's log line against what was sent,
# the parser's six fields (through the program: `--from`) against the
# line, the Lastuser record's bytes and `--list`'s line. A fax exchange
# that fails is tried once more, and the retry is reported. Exit 77 (skip)
# with the reason when the machine lacks what this needs, or is not root.
set -u
if [ "${1:-}" != inner ]; then
  receiver=${1:?usage: receive.sh hylafax|mgetty SOURCE_DIR BUILD_DIR TROVANE [RECEIVER_FIELDS]}
  source_dir=$2
  build_dir=$3
  trovane=$4
  receiver_fields=${5:-}
  case $receiver in hylafax | mgetty) ;; *) echo "unknown receiver $receiver"; exit 2 ;; esac
fi

# The station ID efax sends, and the caller ID modem A presents.
tsi="+1 212 555 0147"
cid_name="Spike Sender"
cid_number=12125550147

skip() {
  echo "SKIP $*"
  exit 77
}
have() { command -v "$1" >/dev/null 2>&1; }

# --- inside the namespace -------------------------------------------------
# receive.sh inner RECEIVER WORK MGETTY_RUN MGETTY TROVANE EXAMPLES: one
# reception, the receiver's hook being the package's example; the
# receiver's log copied to WORK/receiver.log; exit 0 when a reception was
# logged, 3 when the fax exchange failed, 1 for a fault of the set-up.
inner() {
  receiver=$1 work=$2 mgetty_run=$3 mgetty=$4 trovane=$5 examples=$6
  mkdir -p "$work/hook" || return 1
  pids=
  note() { echo "[$(date +%T)] $*"; }
  stop() {  # stop PID...: TERM, then KILL after 4 s
    for pid in "$@"; do kill -TERM "$pid" 2>/dev/null; done
    for pid in "$@"; do
      n=0
      while kill -0 "$pid" 2>/dev/null && [ $n -lt 40 ]; do sleep 0.1; n=$((n + 1)); done
      kill -0 "$pid" 2>/dev/null && { note "KILL $pid"; kill -KILL "$pid" 2>/dev/null; }
    done
    for pid in "$@"; do wait "$pid" 2>/dev/null; done
  }
  # What the receiver wrote, kept before the namespace and its tmpfs end.
  collect() {
    [ -n "$log" ] && cp "$log" "$work/receiver.log" 2>/dev/null
    for f in /var/log/iaxmodem/*; do [ -f "$f" ] && cp "$f" "$work/iaxmodem-${f##*/}.debug"; done
    case $receiver in
      hylafax)
        cp "$spool/tmp/faxrcvd.args" "$work/hook.args" 2>/dev/null
        cp "$spool/tmp/faxrcvd.seen" "$work/hook.seen" 2>/dev/null
        for f in "$spool"/log/c*; do [ -f "$f" ] && cat "$f"; done >"$work/session.log" 2>/dev/null
        ;;
      mgetty)
        cp "$mgetty_run/new_fax.args" "$work/hook.args" 2>/dev/null
        cp "$mgetty_run/new_fax.seen" "$work/hook.seen" 2>/dev/null
        ;;
    esac
  }
  modem_pids=
  receiver_pid=
  log=
  spool=
  cleanup() {
    collect
    [ -n "$receiver_pid" ] && stop $receiver_pid
    # mgetty's new_fax and faxgetty's children end with their parent; any
    # other process of the receiver's user in this namespace is its too.
    [ -n "$modem_pids" ] && stop $modem_pids
    receiver_pid= modem_pids=
  }
  trap cleanup EXIT
  trap 'exit 1' HUP INT TERM

  ip link set lo up || return 1
  mkdir -p "$work/host-dev" || return 1
  mount --bind /dev "$work/host-dev" || return 1
  mount -t tmpfs -o mode=0755 trovane-dev /dev || return 1
  for node in null zero full random urandom tty; do
    : >"/dev/$node" && mount --bind "$work/host-dev/$node" "/dev/$node" || return 1
  done
  umount -l "$work/host-dev"
  mkdir /dev/pts /dev/shm || return 1
  mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts /dev/pts || return 1
  ln -s pts/ptmx /dev/ptmx && ln -s /proc/self/fd /dev/fd || return 1
  mount -t tmpfs -o mode=1777 trovane-shm /dev/shm || return 1
  for dir in /var/lock /etc/iaxmodem /var/log/iaxmodem; do
    [ -d "$dir" ] || { note "no $dir"; return 1; }
    mount -t tmpfs -o mode=0755 trovane-scratch "$dir" || return 1
  done
  chmod 1777 /var/lock

  # The modems: A at 4570 sends, B at 4571 receives; each calls only the
  # other.
  modem() {  # modem NAME PORT PEER_PORT
    cat >"/etc/iaxmodem/$1" <<EOF
device		/dev/tty$1
owner		uucp:dialout
mode		660
port		$2
refresh		0
server		127.0.0.1:$3
peername	iaxmodem
secret		password
cidname		$cid_name
cidnumber	$cid_number
codec		slinear
EOF
  }
  case $receiver in
    hylafax) a=FSA b=FSB ;;
    mgetty) a=FMA b=FMB ;;
  esac
  modem $a 4570 4571
  modem $b 4571 4570
  iaxmodem $a >"$work/iaxmodem-a.log" 2>&1 &
  modem_pids=$!
  iaxmodem $b >"$work/iaxmodem-b.log" 2>&1 &
  modem_pids="$modem_pids $!"
  n=0
  while { [ ! -e /dev/tty$a ] || [ ! -e /dev/tty$b ]; } && [ $n -lt 100 ]; do sleep 0.1; n=$((n + 1)); done
  [ -e /dev/tty$a ] && [ -e /dev/tty$b ] || { note "the modems made no devices"; return 1; }
  note "modems up: /dev/tty$a, /dev/tty$b (pids $modem_pids)"

  case $receiver in
    hylafax)
      spool=/var/spool/hylafax
      # The spool copied onto a tmpfs over the spool itself: faxgetty
      # (as uucp) finds everything where it looks, and writes only there.
      cp -a "$spool" "$work/spool-copy" || return 1
      mount -t tmpfs -o mode=0755 trovane-spool "$spool" || return 1
      cp -a "$work/spool-copy/." "$spool/" && rm -rf "$work/spool-copy" || return 1
      cp -a /etc/hylafax/. "$spool/etc/" || return 1
      cat >"$spool/etc/config.tty$b" <<EOF
CountryCode:		1
AreaCode:		212
FAXNumber:		+1.212.555.0100
LongDistancePrefix:	1
InternationalPrefix:	011
DialStringRules:	etc/dialrules
ServerTracing:		1
SessionTracing:		0xFFF
RecvFileMode:		0600
LogFileMode:		0600
DeviceMode:		0600
RingsBeforeAnswer:	1
SpeakerVolume:		off
LocalIdentifier:	"Trovane test"
MaxRecvPages:		5
LogCalls:		true
ModemType:		Class1
Class1AdaptRecvCmd:	AT+FAR=1
Class1TMConnectDelay:	400
ModemResetCmds:		AT+VCID=1
PagerTTYParity:		none
CallIDPattern:		"NMBR="
CallIDPattern:		"NAME="
CallIDPattern:		"ANID="
CallIDPattern:		"NDID="
FaxRcvdCmd:		bin/trovane-faxrcvd
EOF
      # The receive script: the package's example hook, with this build's
      # program and a Lastuser folder of the test's own, that ends where
      # it would hand over to HylaFAX's faxrcvd (which mails); before it,
      # what it was called with and whether the log holds the reception.
      {
        printf '#!/bin/sh\necho "$@" >>%s/tmp/faxrcvd.args\n' "$spool"
        printf 'grep -c "	RECV	" %s/log/xferfaxlog >%s/tmp/faxrcvd.seen\n' "$spool" "$spool"
        sed -e "s|/usr/bin/trovane|$trovane|" -e "s|MCMAIL=/bbs/mcmail|MCMAIL=$work/hook|" \
          -e "s|2>>/var/log/trovane.log|2>>$work/hook/trovane.err|" \
          -e 's|^exec /var/spool/hylafax/bin/faxrcvd "$@"$|exit 0|' "$examples/hylafax-faxrcvd"
      } >"$spool/bin/trovane-faxrcvd"
      chmod 755 "$spool/bin/trovane-faxrcvd"
      # faxgetty, and so its hook, runs as uucp.
      chown uucp "$work/hook"
      chown -R uucp:uucp "$spool/log" "$spool/recvq" "$spool/status" "$spool/tmp"
      faxgetty -q "$spool" tty$b >"$work/faxgetty.out" 2>&1 &
      receiver_pid=$!
      log=$spool/log/xferfaxlog
      ;;
    mgetty)
      rm -rf "$mgetty_run" && mkdir -p "$mgetty_run" || return 1
      mount -t tmpfs -o mode=0755 trovane-mgetty "$mgetty_run" || return 1
      mkdir -p "$mgetty_run/etc" "$mgetty_run/log" "$mgetty_run/spool" "$mgetty_run/run"
      cat >"$mgetty_run/etc/mgetty.config" <<EOF
debug 5
fax-id +1 212 555 0100
modem-type cls1
init-chat "" ATQ0V1H0 OK ATS0=0Q0 OK AT+VCID=1 OK
fax-only yes
rings 2
speed 38400
fax-spool-in $mgetty_run/spool
port-owner root
port-group root
fax-owner root
fax-group root
EOF
      # new_fax: the package's example hook, with this build's program,
      # the test's log folder, modem and Lastuser folder; before it, what
      # it was called with and whether the log holds the reception.
      {
        printf '#!/bin/sh\necho "$@" >>%s/new_fax.args\n' "$mgetty_run"
        printf 'grep -c "##### fax dev=" %s/log/mg_tty%s.log >%s/new_fax.seen\n' \
          "$mgetty_run" "$b" "$mgetty_run"
        sed -e "s|/usr/bin/trovane|$trovane|" -e "s|MCMAIL=/bbs/mcmail|MCMAIL=$work/hook|" \
          -e "s|MGETTY_LOG=/var/log/mgetty|MGETTY_LOG=$mgetty_run/log|" \
          -e "s|--device ttyS0|--device tty$b|" \
          -e "s|2>>/var/log/trovane.log|2>>$work/hook/trovane.err|" "$examples/mgetty-new_fax"
      } >"$mgetty_run/etc/new_fax"
      chmod 755 "$mgetty_run/etc/new_fax"
      "$mgetty" tty$b >"$work/mgetty.out" 2>&1 &
      receiver_pid=$!
      log=$mgetty_run/log/mg_tty$b.log
      ;;
  esac
  note "$receiver up (pid $receiver_pid)"
  echo $modem_pids $receiver_pid >>"$work/pids"

  # iaxmodem refuses calls for 5 s after any hang-up, the reset the
  # receiver's set-up gives its modem included.
  sleep 7
  kill -0 "$receiver_pid" 2>/dev/null || { note "$receiver ended at once"; return 1; }
  efix -i text -o tiffg3 "$work/page.txt" >"$work/page.tif" 2>"$work/efix.out" ||
    { note "efix failed"; return 1; }
  note "efax dials from tty$a"
  timeout 90 efax -v chewmainrft -d /dev/tty$a -o1zzzzzzzzzzz -l "$tsi" -t 5551234 "$work/page.tif" \
    >"$work/efax.out" 2>&1
  efax_status=$?
  note "efax ended with $efax_status"
  # The receiver logs once the call is over (a call efax gave up on is
  # not waited for long).
  n=0
  found=1
  wait_steps=150
  [ "$efax_status" = 0 ] || wait_steps=15
  while [ $n -lt $wait_steps ]; do
    case $receiver in
      hylafax) grep -q "	RECV	" "$log" 2>/dev/null && { found=0; break; } ;;
      mgetty) grep -q "##### fax dev=" "$log" 2>/dev/null && { found=0; break; } ;;
    esac
    sleep 0.2
    n=$((n + 1))
  done
  sleep 0.5
  cleanup
  [ "$found" = 0 ] || return 3
  [ "$efax_status" = 0 ] || return 3
  return 0
}

if [ "$1" = inner ]; then
  inner "$2" "$3" "$4" "$5" "$6" "$7"
  exit $?
fi

# --- outside: what the machine must have, the receptions, the checks -----
[ "$(id -u)" = 0 ] || skip "needs root (its own mount and network namespace; the receivers' users)"
for cmd in iaxmodem efax efix unshare ip timeout od cmp; do
  have "$cmd" || skip "no $cmd (tools/install-deps test installs what this needs)"
done
unshare -mn true 2>/dev/null || skip "unshare -mn refused: no mount and network namespace of its own here"
work=$build_dir/receivers/$receiver
mgetty_build=$build_dir/receivers/mgetty-build
mgetty_run=$build_dir/receivers/mgetty-run
mgetty=
case $receiver in
  hylafax)
    have faxgetty || skip "no faxgetty (hylafax-server; tools/install-deps test installs it)"
    ;;
  mgetty)
    have apt-get && have dpkg-source && have cc ||
      skip "no apt-get, dpkg-source or cc to build mgetty with (tools/install-deps test)"
    why=$("$source_dir/tools/build-mgetty" "$mgetty_build" "$mgetty_run" 2>&1) ||
      skip "mgetty with Class 1 could not be built: $why"
    mgetty=$mgetty_build/mgetty
    ;;
esac
rm -rf "$work" && mkdir -p "$work" || { echo "FAIL cannot make $work"; exit 1; }
work=$(cd "$work" && pwd)
printf 'Trovane reception test\n\nOne page, sent by efax, received by %s.\n' "$receiver" >"$work/page.txt"

started=$(date +%s)
attempt=1
while :; do
  rm -rf "$work/hook"
  unshare -mn --propagation private sh "$0" inner "$receiver" "$work" "$mgetty_run" "$mgetty" \
    "$trovane" "$source_dir/examples" \
    >"$work/run-$attempt.log" 2>&1
  status=$?
  [ "$status" = 0 ] && break
  if [ "$status" = 3 ] && [ "$attempt" = 1 ]; then
    echo "RETRY the fax exchange failed on the first attempt ($(tail -n 1 "$work/efax.out" 2>/dev/null)); trying once more"
    attempt=2
    continue
  fi
  echo "FAIL the reception (attempt $attempt, status $status):"
  cat "$work/run-$attempt.log"
  for f in efax.out faxgetty.out mgetty.out iaxmodem-a.log iaxmodem-b.log receiver.log session.log; do
    [ -s "$work/$f" ] && { echo "--- $f (end)"; tail -n 25 "$work/$f"; }
  done
  exit 1
done
echo "received in $(($(date +%s) - started)) s, attempt $attempt"

# --- what the receiver logged -------------------------------------------
failed=0
check() {  # check DESCRIPTION TEST
  if eval "$2"; then echo "ok   $1"; else echo "FAIL $1"; failed=1; fi
}
case $receiver in
  hylafax)
    line=$(grep "	RECV	" "$work/receiver.log" | tail -n 1)
    echo "HylaFAX logged: $line"
    # The fields of xferfaxlog(5) the program takes, cut by awk here.
    field() { printf '%s\n' "$line" | awk -F '\t' -v n="$1" '{ print $n }'; }
    check "the reception is on modem B" '[ "$(field 4)" = ttyFSB ]'
    check "HylaFAX logged the TSI efax sent" '[ "$(field 9)" = "\"$tsi\"" ]'
    check "HylaFAX logged no reason (a good reception)" '[ "$(field 14)" = "\"\"" ]'
    stamp=$(field 1)
    date=$(printf '%s' "$stamp" | cut -c1-2)-$(printf '%s' "$stamp" | cut -c4-5)
    time=$(printf '%s' "$stamp" | cut -c10-14)
    qfile=$(field 5)
    name=${qfile##*/}
    name=${name%.tif}
    device=ttyFSB
    spool=$work/trovane/hylafax
    mkdir -p "$spool/log" && cp "$work/receiver.log" "$spool/log/xferfaxlog"
    set -- env HYLAFAX="$spool"
    ;;
  mgetty)
    line=$(grep "##### fax dev=" "$work/receiver.log" | tail -n 1)
    echo "mgetty logged: $line"
    check "the reception is on modem B" 'case $line in *" fax dev=ttyFMB, "*) ;; *) false ;; esac'
    check "mgetty logged the TSI efax sent" 'case $line in *"id='"'$tsi'"'"*) ;; *) false ;; esac'
    check "mgetty logged hang-up code 0 (a good reception)" 'case $line in *"+FHNG=000,"*) ;; *) false ;; esac'
    check "new_fax was called with code 0 and the ID" \
      'case $(cat "$work/hook.args" 2>/dev/null) in "0 $tsi 1 "*) ;; *) false ;; esac'
    date=$(printf '%s' "$line" | cut -c1-2)-$(printf '%s' "$line" | cut -c4-5)
    time=$(printf '%s' "$line" | cut -c7-11)
    pid=$(printf '%s' "$line" | sed -n 's/.*, pid=\([0-9]*\),.*/\1/p')
    name=$(printf '%s' "$line" | cut -c7-8)$(printf '%s' "$line" | cut -c10-11)$(printf '%s' "$line" | cut -c13-14).$(printf '%s' "$pid" | tail -c 5)
    device=ttyFMB
    folder=$work/trovane/mgetty
    mkdir -p "$folder" && cp "$work/receiver.log" "$folder/mg_ttyFMB.log"
    set -- env MGETTY_LOG="$folder"
    ;;
esac
echo "the receiver's hook was called with: $(cat "$work/hook.args" 2>/dev/null)"
check "the reception was in the log when the receiver's hook ran" \
  '[ "$(cat "$work/hook.seen" 2>/dev/null)" -ge 1 ] 2>/dev/null'
[ "$failed" = 0 ] || { echo "FAIL the receiver did not log what was sent"; exit 1; }

# --- the program on that log --------------------------------------------
# The six fields BGFAX would have logged: date, time, no byte count, the
# fax's name, the TSI, "Finished".
mcmail=$work/trovane/mcmail
mkdir -p "$mcmail"
"$@" MCMAIL="$mcmail" "$trovane" --from "$receiver" --device "$device" 01 \
  </dev/null >"$work/trovane.out" 2>"$work/trovane.err"
status=$?
check "trovane --from $receiver --device $device 01: exit 0" '[ "$status" = 0 ]'
check "no line on standard error (no line of the log skipped)" '[ ! -s "$work/trovane.err" ]'

# The record, byte by byte. The year: this year, unless the fax's month and
# day are still to come this year (a December fax carried over in January).
year=$(date +%Y)
[ "$(echo "$date" | tr -d -)" -gt "$(date +%m%d)" ] && year=$((year - 1))
slot() {  # the length byte, the text, spaces to 40
  printf "\\$(printf %03o ${#1})%s%$((40 - ${#1}))s" "$1" ""
}
{
  printf '\023\000\000\000\000\000\000\000\000\000\000\000\000\000'
  slot "$tsi"
  slot Finished
  slot ""
  slot "$name"
  printf '\005%s\000\000\000\000\000\000\013%s%s  ' "$time" "$date" "$year"
} >"$work/expected.inh"
check "the record holds the fax's six fields" 'cmp -s "$work/expected.inh" "$mcmail/MCMAIL1.INH"'
check "the example hook, run by the receiver, appended the same record" \
  'cmp -s "$work/expected.inh" "$work/hook/MCMAIL1.INH" && [ ! -s "$work/hook/trovane.err" ]'
[ -f "$mcmail/MCMAIL1.INH" ] && { echo "the record:"; od -A d -t x1z -v "$mcmail/MCMAIL1.INH"; }

listing=$(MCMAIL="$mcmail" "$trovane" --list 01)
echo "trovane --list 01: $listing"
want=$(printf '   1  %s %s  %s  %-8s  %-12s  %-8s  %s' "$date" "$year" "$time" "" "$name" Finished "$tsi")
check "the listing's line is the fax" '[ "$listing" = "$want" ]'

# Nothing left running, nothing of the machine's changed.
for pid in $(cat "$work/pids" 2>/dev/null); do
  check "process $pid of the reception has ended" '! kill -0 "$pid" 2>/dev/null'
done
check "the receivers' packages verify clean (dpkg --verify)" \
  'dpkg --verify iaxmodem efax $(case $receiver in hylafax) echo hylafax-server hylafax-client ;; esac) >"$work/verify.out" 2>&1 && [ ! -s "$work/verify.out" ]'

echo "reception test of $receiver: $(($(date +%s) - started)) s"
[ "$failed" = 0 ]
