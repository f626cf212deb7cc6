#!/usr/bin/env bash
# A cupsd of its own for the print tests, so that they never touch the machine's printers or its
# default printer.
#
#   private_cupsd.sh start DIR [--no-default]
#                                lays out configuration, spool, logs, output folder and socket in
#                                DIR, starts cupsd detached, adds the PDF queue "RoundBenchPDF"
#                                (cups-pdf) and makes it that server's default (unless
#                                --no-default); prints the socket path. Exits with 2 when
#                                this machine cannot have one (not root, CUPS or cups-pdf
#                                missing), 3 when cupsd does not start, 1 on other errors
#   private_cupsd.sh stop DIR    stops that cupsd by its PID and removes what start added
#
# start also leaves a watcher behind that runs stop once the process that called start is gone,
# so that a test killed before its own stop (a timeout, a crash) leaves no cupsd running.
#
# Needs root: the cups-pdf backend only runs for a cupsd started as root. cups-pdf reads its
# settings only from /etc/cups, so the queue gets a settings file of its own there, named after
# DIR, that sends the PDFs to DIR/out; stop removes it.
set -euo pipefail

queue=RoundBenchPDF
command=${1:?usage: private_cupsd.sh start|stop DIR}
dir=${2:?usage: private_cupsd.sh start|stop DIR}
no_default=${3:-}
dir=$(realpath -m "$dir")
instance=roundbench-$(basename "$dir" | tr -c 'A-Za-z0-9_\n' '_')
pdf_conf=/etc/cups/cups-pdf-$instance.conf

stop() {
  if [ -f "$dir/cupsd.pid" ]; then
    pid=$(cat "$dir/cupsd.pid")
    if kill "$pid" 2>/dev/null; then
      for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    fi
    rm -f "$dir/cupsd.pid"
  fi
  rm -f "$pdf_conf"
}

# Polls until the owner process has ended or stop has already run, then stops.
watch() {
  local owner=$1
  while [ -f "$dir/cupsd.pid" ] && kill -0 "$owner" 2>/dev/null; do sleep 1; done
  stop
}

start() {
  [ "$(id -u)" -eq 0 ] || { echo "a private cupsd with the cups-pdf backend needs root" >&2; exit 2; }
  for tool in cupsd lpadmin lpstat; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
  done
  [ -x /usr/lib/cups/backend/cups-pdf ] || { echo "the cups-pdf backend is not installed" >&2; exit 2; }
  ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
  [ -r "$ppd" ] || { echo "$ppd is missing" >&2; exit 2; }

  # The filters run as lp: DIR must lie in folders that lp may pass through (as /tmp/* does).
  mkdir -p "$dir"/{conf/ppd,conf/ssl,spool/tmp,cache,state,log,out,pdf-spool}
  # cupsd's filters run as lp and must reach the spool.
  chmod 0755 "$dir" "$dir/out"
  socket=$dir/cups.sock
  cat >"$dir/conf/cupsd.conf" <<CONF
LogLevel debug
Listen $socket
Browsing No
WebInterface No
DefaultAuthType None
PreserveJobHistory Yes
PreserveJobFiles Yes
PageLogFormat %j|%P|%C|%{job-name}
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
CONF
  cat >"$dir/conf/cups-files.conf" <<CONF
ServerRoot $dir/conf
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
SystemGroup root
CONF
  cat >"$pdf_conf" <<CONF
Out $dir/out
AnonDirName $dir/out
Spool $dir/pdf-spool
Log $dir/log
GSTmp $dir/pdf-spool
CONF

  setsid cupsd -f -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" \
    >"$dir/log/cupsd.out" 2>&1 </dev/null &
  echo $! >"$dir/cupsd.pid"
  setsid "$0" watch "$dir" "$PPID" >/dev/null 2>&1 </dev/null &
  export CUPS_SERVER=$socket
  for _ in $(seq 100); do
    [ -S "$socket" ] && lpstat -r >/dev/null 2>&1 && break
    sleep 0.1
  done
  if ! lpstat -r >/dev/null 2>&1; then
    echo "cupsd did not start here; the end of its log:" >&2
    tail -n 20 "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
    stop
    exit 3
  fi
  # lpadmin warns that PPD drivers are deprecated; that warning is all it says on success.
  # The queue's own options name each PDF after the job's name alone (the driver's defaults
  # prefer the PostScript title and add the job number).
  lpadmin -p "$queue" -E -v "cups-pdf:/$instance" -P "$ppd" -o TitlePref=1 -o Label=0 2> >(grep -v 'drivers are deprecated' >&2)
  [ "$no_default" = --no-default ] || lpadmin -d "$queue"
  echo "$socket"
}

case $command in
  start) start ;;
  stop) stop ;;
  watch) watch "${3:?usage: private_cupsd.sh watch DIR OWNER-PID}" ;;
  *) echo "usage: private_cupsd.sh start|stop DIR" >&2; exit 2 ;;
esac
