#!/usr/bin/env bash
# A private WordPress on 127.0.0.1 for the tests that publish: Debian's packages, a
# mariadbd of its own in a temporary folder (no network), PHP's built-in server, and a
# fresh install with an application password. Sourced by the test scripts:
#   source wordpress.sh; start_wordpress || exit 1; ...; stop_wordpress
# start_wordpress sets WP_URL, WP_USER, WP_APP_PASSWORD, WP_LOGIN_PASSWORD and WP_RUN;
# touching $WP_RUN/rest-off or $WP_RUN/xmlrpc-off switches that API off for the next
# requests. Every wait has a deadline.

WP_ROOT=${WP_ROOT:-/usr/share/wordpress}
WP_USER=admin
WP_LOGIN_PASSWORD=login-password-not-for-the-api
_wp_db_pid=
_wp_php_pid=
_wp_config=
_wp_watch_pid=

wordpress_available() {
    [[ -f $WP_ROOT/wp-settings.php && -f $WP_ROOT/wp-config.php ]] &&
        command -v php >/dev/null && command -v mariadbd >/dev/null && command -v mariadb-install-db >/dev/null &&
        php -r 'exit(extension_loaded("mysqli") ? 0 : 1);' 2>/dev/null
}

_wp_fail() {
    echo "wordpress.sh: $*" >&2
    [[ -n ${WP_RUN:-} && -f $WP_RUN/db.err ]] && tail -20 "$WP_RUN/db.err" >&2
    [[ -n ${WP_RUN:-} && -f $WP_RUN/php.log ]] && tail -20 "$WP_RUN/php.log" >&2
    return 1
}

# Waits up to $1 tenths of a second for the command that follows to succeed.
_wp_wait() {
    local tenths=$1
    shift
    for _ in $(seq "$tenths"); do
        "$@" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

_wp_free_port() {
    php -r '$s = stream_socket_server("tcp://127.0.0.1:0"); $n = stream_socket_get_name($s, false); echo substr($n, strrpos($n, ":") + 1);'
}

start_wordpress() {
    wordpress_available || { _wp_fail "WordPress, PHP or MariaDB is not installed"; return 1; }
    # Debian's wp-config.php reads its per-site file from /etc/wordpress only.
    [[ -w /etc/wordpress ]] || { _wp_fail "/etc/wordpress cannot be written: run the tests as root"; return 1; }
    # A short folder: a socket's path holds at most 107 bytes.
    WP_RUN=$(mktemp -d /tmp/kwp.XXXXXX)
    chmod 755 "$WP_RUN"
    local port
    port=$(_wp_free_port) || { _wp_fail "no free port"; return 1; }
    WP_URL="http://127.0.0.1:$port/"
    local sock=$WP_RUN/db.sock

    # The server's temporary files stay in the run's folder: in the system's shared one, two
    # servers on one machine can take the same names.
    mkdir "$WP_RUN/tmp"
    # --defaults-file has to be the first option of every MariaDB program.
    cat >"$WP_RUN/my.cnf" <<CNF
[client]
socket=$sock
user=root
[mysqld]
user=root
datadir=$WP_RUN/db
socket=$sock
pid-file=$WP_RUN/db.pid
log-error=$WP_RUN/db.err
tmpdir=$WP_RUN/tmp
skip-networking
skip-name-resolve
innodb_buffer_pool_size=32M
innodb_log_file_size=16M
character-set-server=utf8mb4
collation-server=utf8mb4_unicode_ci
CNF
    mariadb-install-db --defaults-file="$WP_RUN/my.cnf" --auth-root-authentication-method=socket \
        --skip-test-db >"$WP_RUN/install-db.log" 2>&1 || { _wp_fail "mariadb-install-db failed: $(tail -5 "$WP_RUN/install-db.log")"; return 1; }
    setsid mariadbd --defaults-file="$WP_RUN/my.cnf" >/dev/null 2>&1 &
    _wp_db_pid=$!
    _wp_wait 300 mariadb --defaults-file="$WP_RUN/my.cnf" -e 'SELECT 1' >/dev/null ||
        { _wp_fail "the database did not start within 30 s"; return 1; }
    mariadb --defaults-file="$WP_RUN/my.cnf" -e 'CREATE DATABASE wordpress CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci' ||
        { _wp_fail "could not create the database"; return 1; }

    # Debian's wp-config.php takes /etc/wordpress/config-<name>.php, the name from the
    # request's host or from WORDPRESS_CONFIG, which the router sets.
    local name=kumorial-test-${WP_RUN##*.}
    _wp_config=/etc/wordpress/config-$name.php
    mkdir -p "$WP_RUN/content/mu-plugins" "$WP_RUN/content/uploads"
    ln -s "$WP_ROOT/wp-content/themes" "$WP_RUN/content/themes"
    ln -s "$WP_ROOT/wp-content/plugins" "$WP_RUN/content/plugins"
    cat >"$WP_RUN/config.php" <<PHP
<?php
define('DB_NAME', 'wordpress');
define('DB_USER', 'root');
define('DB_PASSWORD', '');
define('DB_HOST', 'localhost:$sock');
define('DB_CHARSET', 'utf8mb4');
define('DB_COLLATE', '');
define('WP_HOME', 'http://127.0.0.1:$port');
define('WP_SITEURL', 'http://127.0.0.1:$port');
define('WP_CONTENT_DIR', '$WP_RUN/content');
define('WP_CONTENT_URL', 'http://127.0.0.1:$port/wp-content');
define('WP_ENVIRONMENT_TYPE', 'local');
define('WP_HTTP_BLOCK_EXTERNAL', true);
define('DISABLE_WP_CRON', true);
define('AUTOMATIC_UPDATER_DISABLED', true);
define('WP_DEBUG', false);
\$table_prefix = 'wp_';
PHP
    printf "<?php require '%s/config.php';\n" "$WP_RUN" >"$_wp_config"
    cat >"$WP_RUN/content/mu-plugins/switches.php" <<'PHP'
<?php
// The tests switch the APIs off by touching a file in the run's folder.
$run = dirname(WP_CONTENT_DIR);
if (file_exists("$run/rest-off")) {
    remove_action('parse_request', 'rest_api_loaded');
    remove_action('template_redirect', 'rest_output_link_header', 11);
    remove_action('wp_head', 'rest_output_link_wp_head', 10);
}
if (file_exists("$run/xmlrpc-off")) {
    add_filter('xmlrpc_enabled', '__return_false');
}
PHP
    cat >"$WP_RUN/router.php" <<PHP
<?php
\$_SERVER['WORDPRESS_CONFIG'] = '$name';
\$path = parse_url(\$_SERVER['REQUEST_URI'], PHP_URL_PATH) ?: '/';
if (strpos(\$path, '..') !== false) { http_response_code(400); return true; }
if (strncmp(\$path, '/wp-content/', 12) === 0) {
    \$file = '$WP_RUN/content' . substr(\$path, 11);
    if (is_file(\$file) && substr(\$file, -4) !== '.php') {
        header('Content-Type: ' . (mime_content_type(\$file) ?: 'application/octet-stream'));
        readfile(\$file);
        return true;
    }
}
\$file = '$WP_ROOT' . \$path;
if (is_dir(\$file)) \$file = rtrim(\$file, '/') . '/index.php';
if (!is_file(\$file)) { \$file = '$WP_ROOT/index.php'; }
if (substr(\$file, -4) !== '.php') return false;
\$_SERVER['SCRIPT_FILENAME'] = \$file;
\$_SERVER['SCRIPT_NAME'] = \$_SERVER['PHP_SELF'] = substr(\$file, strlen('$WP_ROOT'));
chdir(dirname(\$file));
require \$file;
PHP
    cat >"$WP_RUN/install.php" <<PHP
<?php
\$_SERVER['WORDPRESS_CONFIG'] = '$name';
\$_SERVER['HTTP_HOST'] = '127.0.0.1:$port';
\$_SERVER['REQUEST_URI'] = '/';
define('WP_INSTALLING', true);
require '$WP_ROOT/wp-load.php';
require_once ABSPATH . 'wp-admin/includes/upgrade.php';
\$r = wp_install('クモリアル試験', '$WP_USER', 'admin@example.com', true, '', '$WP_LOGIN_PASSWORD');
wp_insert_term('日記', 'category');
wp_insert_term('技術', 'category');
list(\$password) = WP_Application_Passwords::create_new_application_password(\$r['user_id'], array('name' => 'kumorial-test'));
if (!is_string(\$password)) { fwrite(STDERR, "no application password\n"); exit(1); }
file_put_contents('$WP_RUN/app-password', \$password);
PHP
    timeout 60 php "$WP_RUN/install.php" >"$WP_RUN/install.log" 2>&1 ||
        { _wp_fail "the WordPress install failed: $(tail -5 "$WP_RUN/install.log")"; return 1; }
    WP_APP_PASSWORD=$(cat "$WP_RUN/app-password")

    setsid php -S "127.0.0.1:$port" -t "$WP_ROOT" "$WP_RUN/router.php" >"$WP_RUN/php.log" 2>&1 &
    _wp_php_pid=$!
    _wp_wait 100 php -r "exit(@file_get_contents('${WP_URL}?rest_route=/') === false ? 1 : 0);" ||
        { _wp_fail "the web server did not answer within 10 s"; return 1; }
    # Should this shell be killed before it can stop the servers (a test's time limit ends
    # in SIGKILL), a watcher in a session of its own stops them.
    setsid bash -c 'while kill -0 "$0" 2>/dev/null; do sleep 1; done
        kill -TERM -- "-$1" "-$2" 2>/dev/null; sleep 3; kill -KILL -- "-$1" "-$2" 2>/dev/null
        rm -f "$3"; rm -rf "$4"' "$$" "$_wp_php_pid" "$_wp_db_pid" "$_wp_config" "$WP_RUN" >/dev/null 2>&1 &
    _wp_watch_pid=$!
    export WP_URL WP_USER WP_APP_PASSWORD WP_LOGIN_PASSWORD WP_RUN
}

stop_wordpress() {
    # Both servers lead process groups of their own (setsid): stop each whole group.
    local pid
    for pid in $_wp_php_pid $_wp_db_pid; do
        kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in $_wp_php_pid $_wp_db_pid; do
        for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL -- "-$pid" 2>/dev/null || true
    done
    [[ -n $_wp_watch_pid ]] && kill -TERM "$_wp_watch_pid" 2>/dev/null
    [[ -n $_wp_config ]] && rm -f "$_wp_config"
    [[ -n ${WP_RUN:-} && -d $WP_RUN ]] && rm -rf "$WP_RUN"
    _wp_php_pid= _wp_db_pid= _wp_config= _wp_watch_pid=
}
