# Sourced by the demo, the test script and the end-to-end tests: a display, and (inside a
# private network namespace, unshare --net --map-root-user) a web site on 127.0.0.1 port 80.
# The caller runs stop_background when it ends (trap ... EXIT).

# start_site SITE_DIR LOG [RATE]: serves SITE_DIR on http://127.0.0.1/ with nginx until the
# shell exits; LOG gets one line a request ("GET /path HTTP/1.0" status bytes). With RATE
# (nginx's limit_rate: 500k, 2m ...) every response is sent at most that fast, so that a
# download takes long enough to be watched. nginx keeps its state in a folder beside LOG.
start_site() {
  local state log rate=${3:+limit_rate $3;}
  log=$(realpath -m "$2")
  state=$(mktemp -d "$(dirname "$log")/nginx.XXXXXX")
  cat >"$state/nginx.conf" <<CONF
daemon off;
master_process off;
user root root;
pid $state/nginx.pid;
error_log $state/error.log warn;
events { worker_connections 64; }
http {
  types { text/html html; }
  default_type application/octet-stream;
  log_format request '"\$request" \$status \$body_bytes_sent';
  access_log $log request;
  client_body_temp_path $state/body;
  proxy_temp_path $state/proxy;
  fastcgi_temp_path $state/fastcgi;
  uwsgi_temp_path $state/uwsgi;
  scgi_temp_path $state/scgi;
  server {
    listen 127.0.0.1:80;
    root $(realpath "$1");
    $rate
  }
}
CONF
  ip link set lo up
  nginx -p "$state" -c "$state/nginx.conf" -e "$state/error.log" &
  site_pid=$!
  for _ in $(seq 100); do
    (exec 3<>/dev/tcp/127.0.0.1/80) 2>/dev/null && return 0
    sleep 0.05
  done
  echo "the demo site did not start: $(cat "$state/error.log")" >&2
  return 1
}

# private_x_sockets: inside a private mount namespace (unshare --mount), the X servers started
# from here on keep their sockets in a folder of their own. In the machine's /tmp/.X11-unix a
# server that takes a display number whose lock it could not see (another namespace's) would
# remove that display's socket when it ends, and cut off the clients that need the file (a
# sandboxed WebKit process) from a display that still runs.
private_x_sockets() {
  mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix
}

# start_display: a private X server when there is no display. It does not reset when its
# last client leaves, so that programs started one after another always find it.
start_display() {
  export NO_AT_BRIDGE=1
  [ -n "${DISPLAY:-}" ] && return 0
  # The server picks a free display number itself and writes it to the pipe when it is ready.
  local number_file
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$number_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    if [ -s "$number_file" ]; then
      export DISPLAY=":$(head -n 1 "$number_file")"
      rm -f "$number_file"
      return 0
    fi
    sleep 0.05
  done
  rm -f "$number_file"
  echo "no display could be started" >&2
  return 1
}

stop_background() {
  local pid
  for pid in ${site_pid:-} ${xvfb_pid:-}; do
    { kill "$pid" && wait "$pid"; } 2>/dev/null || true
  done
  return 0
}

# wait_for_window TITLE SECONDS: true once a window of that title is mapped.
wait_for_window() {
  local deadline=$((SECONDS + $2))
  while [ $SECONDS -lt $deadline ]; do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# press_ok_on_box TITLE PICTURE SECONDS: once a message box titled TITLE shows (within
# SECONDS; windows of that title shown when the call begins, such as the program's own window,
# do not count), takes a picture of the screen into PICTURE and presses the box's default
# button with Return.
press_ok_on_box() {
  local shown box deadline=$((SECONDS + $3))
  shown=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true)
  while [ -z "${box:-}" ]; do
    [ $SECONDS -lt $deadline ] || { echo "no box titled $1" >&2; return 1; }
    sleep 0.1
    box=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | grep -vxF -f <(printf '%s\n' ${shown:-none}) | head -n 1 || true)
  done
  sleep 0.5  # drawn
  import -window root "$2"
  xdotool windowfocus --sync "$box" key --clearmodifiers Return
}

# press_ok_on_error_box PICTURE SECONDS: the same for the program's error box, titled "Error".
press_ok_on_error_box() { press_ok_on_box Error "$@"; }

# wait_for_exit PID SECONDS: the process's exit status, or 124 when it is still running.
wait_for_exit() {
  local deadline=$((SECONDS + $2))
  while kill -0 "$1" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || return 124
    sleep 0.1
  done
  wait "$1"
}
