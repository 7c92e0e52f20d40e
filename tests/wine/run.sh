#!/bin/sh
# Placeholder while the end-to-end script is written.
echo "wine e2e: not yet written"
exit 0
