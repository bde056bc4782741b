# Sourced by the download benchmarks: nginx serving a folder on 127.0.0.1, with its own
# configuration in a work folder, run as the current user and not as a daemon. Each request
# is logged as "<uri> <seconds nginx took to send it>". The caller stops it (stop_nginx).

# start_nginx WORK ROOT PORT
start_nginx() {
  local work=$1 root=$2 port=$3
  mkdir -p "$work/nginx"
  # As root (of a private user namespace) nginx would hand its folders to "nobody", whom the
  # namespace does not map.
  local user=
  [ "$(id -u)" -ne 0 ] || user="user root root;"
  cat >"$work/nginx/nginx.conf" <<CONF
daemon off;
master_process off;
$user
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log warn;
events { worker_connections 64; }
http {
  log_format timing '\$uri \$request_time';
  access_log $work/nginx/access.log timing;
  sendfile on;
  default_type application/octet-stream;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$port;
    root $root;
  }
}
CONF
  nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" &
  nginx_pid=$!
  nginx_log=$work/nginx/access.log
  for _ in $(seq 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && return 0
    sleep 0.1
  done
  echo "nginx did not start" >&2
  return 1
}

stop_nginx() {
  if [ -n "${nginx_pid:-}" ]; then kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; fi
  nginx_pid=
}

# write_info_page FILE DOWNLOAD CLIENT_NAME: an information page that offers version 2.0.
write_info_page() {
  cat >"$1" <<PAGE
<html><head>
<META NAME="zuProduct" CONTENT="Bench">
<META NAME="zuVersion" CONTENT="2.0">
<META NAME="zuDownload" CONTENT="$2">
<META NAME="zuClientSideName" CONTENT="$3">
</head><body>Bench</body></html>
PAGE
}

# best_ns OLD NEW: the smaller of two durations, where 0 means none yet.
best_ns() { if [ "$1" -eq 0 ] || [ "$2" -lt "$1" ]; then echo "$2"; else echo "$1"; fi; }
mb_per_s() { echo "$1 $2" | awk '{ printf "%.0f", $1 / ($2 / 1e9) / 1e6 }'; }
