#!/usr/bin/env bash
# Creates a Quorvel database (UTF8, the schema of sql/schema.sql) at the given path,
# readable and writable by its owner only, or on a server (host/port:/path).
set -euo pipefail
database=$1
schema="$(cd "$(dirname "$0")/.." && pwd)/sql/schema.sql"
umask 077
{
  printf "create database '%s' user '%s' default character set UTF8;\n" "$database" "${ISC_USER:-sysdba}"
  cat "$schema"
  printf "commit;\n"
} | isql-fb -q -b
# A server's database (host:/path, host/port:/path) is made by the server, as its own user.
case "$database" in /*) chmod 600 "$database" ;; esac
