# A private cupsd for the printing tests: its folders and its socket under $CUPS_DIR, and queues
# whose backend copies each job to a file. Needs root and the cups package; fail() from the test.

# Writes the configuration; extra lines for cupsd.conf may be given.
cups_configure() {
  mkdir -p "$CUPS_DIR"/{spool,cache,state,log,run,serverbin/backend}
  local d
  for d in filter cgi-bin daemon notifier monitor command driver; do
    ln -sfn "/usr/lib/cups/$d" "$CUPS_DIR/serverbin/$d"
  done
  cat >"$CUPS_DIR/serverbin/backend/copy" <<'BACKEND'
#!/bin/sh
# Copies each job to the file named by its device URI (copy:PATH).
if [ $# -eq 0 ]; then echo 'direct copy "Unknown" "Copy to a file"'; exit 0; fi
out=${DEVICE_URI#copy:}
if [ $# -ge 6 ]; then cat "$6" >>"$out"; else cat >>"$out"; fi
BACKEND
  chmod 700 "$CUPS_DIR/serverbin/backend/copy"  # run as root, so it may write where it is told
  # The state is written at once, so that a cupsd killed with -9 comes back with its queues.
  cat >"$CUPS_DIR/cupsd.conf" <<CONF
Listen $CUPS_DIR/run/cups.sock
LogLevel warn
DirtyCleanInterval 0
$*
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
CONF
  cat >"$CUPS_DIR/cups-files.conf" <<CONF
ServerBin $CUPS_DIR/serverbin
ServerRoot $CUPS_DIR
RequestRoot $CUPS_DIR/spool
CacheDir $CUPS_DIR/cache
StateDir $CUPS_DIR/state
TempDir $CUPS_DIR/spool
ErrorLog $CUPS_DIR/log/error_log
AccessLog $CUPS_DIR/log/access_log
PageLog $CUPS_DIR/log/page_log
User lp
Group lp
FileDevice Yes
CONF
  export CUPS_SERVER="$CUPS_DIR/run/cups.sock"
}

cups_start() {
  cupsd -f -c "$CUPS_DIR/cupsd.conf" -s "$CUPS_DIR/cups-files.conf" >>"$CUPS_DIR/cupsd.out" 2>&1 &
  echo $! >"$CUPS_DIR/cupsd.pid"
  # lpstat -r exits 0 whether or not the scheduler answers: its words tell.
  for _ in $(seq 200); do
    [ "$(lpstat -r 2>/dev/null)" = "scheduler is running" ] && return 0
    sleep 0.05
  done
  fail "the private cupsd did not start: $(cat "$CUPS_DIR/cupsd.out")"
}

# Stops cupsd with the given signal (TERM by default) and waits until it is gone.
cups_stop() {
  [ -f "$CUPS_DIR/cupsd.pid" ] || return 0
  local pid
  pid=$(cat "$CUPS_DIR/cupsd.pid")
  rm -f "$CUPS_DIR/cupsd.pid"
  kill "-${1:-TERM}" "$pid" 2>/dev/null || return 0
  for _ in $(seq 100); do  # cupsd writes its state as it stops
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.05
  done
}

# A queue NAME whose jobs are appended to FILE.
cups_add_queue() {
  lpadmin -p "$1" -v "copy:$2" -E
}

# Waits until no job is left in the queues (the backend has copied them all), 10 s at most.
cups_wait_idle() {
  for _ in $(seq 200); do
    [ -z "$(lpstat -o 2>/dev/null)" ] && return 0
    sleep 0.05
  done
  fail "jobs still waiting: $(lpstat -o)"
}

# A print server that takes connections and never answers, at the socket PATH; its process id
# is in $SILENT_PID. (perl-base is part of every Debian system.)
silent_server_start() {
  rm -f "$1"
  perl -MIO::Socket::UNIX -e '
    my $server = IO::Socket::UNIX->new(Local => $ARGV[0], Listen => 64) or die "listen: $!";
    my @held;
    while (my $client = $server->accept) { push @held, $client; }' "$1" &
  SILENT_PID=$!
  for _ in $(seq 100); do
    [ -S "$1" ] && return 0
    sleep 0.05
  done
  fail "the silent server did not start"
}

# A go-between at the socket PATH that passes everything to and from cupsd, but: with MODE drop,
# the answer to the first print job (after its "100 Continue") is dropped and that connection
# ends, as when a server dies right after taking a job; MODE drophold does the same and holds
# every connection made in the next two seconds until they have passed (time for the test to
# restart cupsd, or for cupsd to finish and forget the job, before the program asks for it); with
# MODE hold, only the first connection is passed on and every later one is held open with no
# answer, as when a server hangs in the middle of a printout. MARKER is made when the go-between
# starts to fail. Its process id is in $LOSSY_PID.
lossy_server_start() {
  rm -f "$1" "$2"
  perl -MIO::Socket::UNIX -MIO::Select -MTime::HiRes=time,sleep -e '
    my ($listen, $target, $marker, $mode) = @ARGV;
    my $dropped_at;
    my $server = IO::Socket::UNIX->new(Local => $listen, Listen => 64) or die "listen: $!";
    $SIG{CHLD} = "IGNORE";
    my ($connections, @held) = (0);
    while (my $client = $server->accept) {
      if ($mode eq "hold" && ++$connections > 1) {
        open(my $made, ">", $marker);
        push @held, $client;
        next;
      }
      $dropped_at //= time if -e $marker;
      if (fork) { close $client; next; }
      sleep($dropped_at + 2 - time) if $mode eq "drophold" && $dropped_at && time < $dropped_at + 2;
      my $up = IO::Socket::UNIX->new(Peer => $target) or exit 0;
      my $ready = IO::Select->new($client, $up);
      my $request = "";
      while (my @readable = $ready->can_read) {
        for my $from (@readable) {
          my $n = sysread($from, my $data, 65536);
          exit 0 unless $n;
          if ($from == $client) {
            $request .= $data if length($request) < 4096;
            syswrite($up, $data);
          } elsif ($mode =~ /^drop/ && $request =~ m{^POST /printers/} &&
                   $data !~ m{^HTTP/1\.[01] 100 } && !-e $marker) {
            open(my $made, ">", $marker);
            exit 0;
          } else {
            syswrite($client, $data);
          }
        }
      }
      exit 0;
    }' "$1" "$CUPS_SERVER" "$2" "$3" &
  LOSSY_PID=$!
  for _ in $(seq 100); do
    [ -S "$1" ] && return 0
    sleep 0.05
  done
  fail "the go-between did not start"
}
