#!/bin/sh
# Stand-in browser for desktop tests: appends each URL it is given to $KRUGLAUF_BROWSER_LOG.
for url in "$@"; do
    printf '%s\n' "$url" >> "${KRUGLAUF_BROWSER_LOG:-/tmp/kruglauf-browser.log}"
done
