#!/bin/sh
# A private cupsd for tests: its own configuration, spool, state, cache and
# log folders under DIR, listening only on the unix socket DIR/cups.sock,
# with raw queues whose jobs a capture backend writes to files.
#
#   cupsd-privat.sh start DIR               start the daemon (keeping DIR's queues); prints CUPS_SERVER=...
#   cupsd-privat.sh stop DIR                stop it and wait until it has gone
#   cupsd-privat.sh add-queue DIR NAME      add an enabled raw queue capturing to DIR/capture/NAME/
#   cupsd-privat.sh set-default DIR NAME    make NAME the server's default destination
#   cupsd-privat.sh run DIR COMMAND...      run a CUPS command against the daemon,
#                                           e.g. run DIR cupsreject NAME, run DIR cupsdisable NAME
#   cupsd-privat.sh signal DIR STOP|CONT|KILL
#                                           pause, resume or kill the daemon and wait until it
#                                           has taken effect (start brings a killed one back)
#
# A job of queue NAME ends up as DIR/capture/NAME/<job-id> (the bytes exactly
# as the device would have received them) and DIR/capture/NAME/<job-id>.title;
# both appear only once the job is complete. Run as root: cupsd runs the
# filters as user lp, the capture backend as root.
set -eu

usage() {
  echo "usage: $0 start|stop DIR | add-queue|set-default DIR NAME | run DIR COMMAND... | signal DIR STOP|CONT|KILL" >&2
  exit 2
}

[ $# -ge 2 ] || usage
cmd=$1
dir=$2
sock="$dir/cups.sock"
here=$(dirname "$0")
PATH=/usr/sbin:/sbin:$PATH

write_config() {
  mkdir -p "$dir/etc" "$dir/spool/tmp" "$dir/state" "$dir/cache" "$dir/log" "$dir/capture" "$dir/bin/backend"
  chmod 0755 "$dir" "$dir/etc" "$dir/bin" "$dir/bin/backend" "$dir/capture"
  # Everything but the backends comes from the system's CUPS programs
  # (cups-exec above all). cupsd runs a backend of mode 0700 as root.
  for part in daemon filter notifier cgi-bin monitor driver; do
    if [ -e "/usr/lib/cups/$part" ] && [ ! -e "$dir/bin/$part" ]; then ln -s "/usr/lib/cups/$part" "$dir/bin/$part"; fi
  done
  install -m 0700 "$here/capture-backend" "$dir/bin/backend/capture"

  printf '%s\n' \
    "ServerRoot $dir/etc" \
    "RequestRoot $dir/spool" \
    "TempDir $dir/spool/tmp" \
    "StateDir $dir/state" \
    "CacheDir $dir/cache" \
    "ServerBin $dir/bin" \
    "ErrorLog $dir/log/error_log" \
    "AccessLog $dir/log/access_log" \
    "PageLog $dir/log/page_log" \
    "User lp" \
    "Group lp" \
    "SystemGroup root" \
    "PeerCred on" \
    "FileDevice No" >"$dir/etc/cups-files.conf"
  printf '%s\n' \
    "Listen $sock" \
    "LogLevel warn" \
    "Browsing No" \
    "WebInterface No" \
    "DefaultAuthType None" \
    "PreserveJobHistory Yes" \
    "PreserveJobFiles No" \
    "DirtyCleanInterval 0" \
    "<Location />" "  Order allow,deny" "  Allow all" "</Location>" \
    "<Policy default>" "  <Limit All>" "    Order allow,deny" "    Allow all" "  </Limit>" "</Policy>" \
    >"$dir/etc/cupsd.conf"
}

# A daemon that has exited counts as gone even while it waits, as a zombie,
# for its parent to collect it.
# The process state letter: T while stopped, Z or X once it has ended.
state() {
  [ -r "/proc/$1/stat" ] || return 1
  read -r _ _ letter _ <"/proc/$1/stat" && echo "$letter"
}

alive() {
  letter=$(state "$1") || return 1
  [ "$letter" != Z ] && [ "$letter" != X ]
}

gone() { ! alive "$1"; }

# Runs the command until it succeeds, every 10 ms for at most 5 s.
wait_until() {
  i=0
  until "$@"; do
    [ $i -ge 500 ] && return 1
    sleep 0.01
    i=$((i + 1))
  done
}

running_pid() {
  [ -f "$dir/cupsd.pid" ] || return 1
  read -r pid <"$dir/cupsd.pid" || return 1
  alive "$pid" || return 1
  echo "$pid"
}

case $cmd in
  start)
    command -v cupsd >/dev/null 2>&1 || {
      echo "cupsd-privat: cupsd not found (install cups-daemon)" >&2
      exit 1
    }
    if running_pid >/dev/null; then "$0" stop "$dir"; fi
    mkdir -p "$dir"
    write_config
    rm -f "$sock"
    cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" </dev/null >>"$dir/log/stdout" 2>&1 &
    pid=$!
    echo "$pid" >"$dir/cupsd.pid"
    # cupsd binds its socket just before it starts serving; a client that
    # connects early waits in the listen queue.
    up_or_gone() { [ -S "$sock" ] || gone "$pid"; }
    if ! wait_until up_or_gone || [ ! -S "$sock" ]; then
      echo "cupsd-privat: cupsd did not come up; last lines of $dir/log/error_log:" >&2
      tail -n 20 "$dir/log/error_log" >&2 2>/dev/null || true
      exit 1
    fi
    echo "CUPS_SERVER=$sock"
    ;;
  stop)
    if pid=$(running_pid); then
      kill -TERM "$pid"
      kill -CONT "$pid" 2>/dev/null || true # a paused daemon ends too
      wait_until gone "$pid" || kill -KILL "$pid"
    fi
    rm -f "$dir/cupsd.pid"
    ;;
  add-queue)
    [ $# -eq 3 ] || usage
    mkdir -p "$dir/capture/$3"
    chmod 0755 "$dir/capture/$3"
    # -E after -p: enabled and accepting jobs. No model: a raw queue.
    CUPS_SERVER=$sock lpadmin -p "$3" -v "capture:$dir/capture/$3" -E
    ;;
  set-default)
    [ $# -eq 3 ] || usage
    CUPS_SERVER=$sock lpadmin -d "$3"
    ;;
  run)
    [ $# -ge 3 ] || usage
    shift 2
    CUPS_SERVER=$sock "$@"
    ;;
  signal)
    [ $# -eq 3 ] || usage
    pid=$(running_pid) || {
      echo "cupsd-privat: cupsd is not running" >&2
      exit 1
    }
    sig=$3
    case $sig in STOP | CONT | KILL) ;; *) usage ;; esac
    taken_effect() {
      case $sig in
        STOP) [ "$(state "$pid")" = T ] ;;
        CONT) [ "$(state "$pid")" != T ] ;;
        KILL) gone "$pid" ;;
      esac
    }
    kill -s "$sig" "$pid"
    wait_until taken_effect || {
      echo "cupsd-privat: cupsd did not take SIG$sig" >&2
      exit 1
    }
    ;;
  *) usage ;;
esac
