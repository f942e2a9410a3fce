#!/usr/bin/env bash
# Sets up, builds and starts Corvane on the embedded SQLite database.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup.sh"
exec "$here/build/bin/Corvane" "$@"
