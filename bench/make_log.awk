# Writes `lines` lines of an invented BGFAX-style reception log, 79 columns
# each with CR LF line ends: date in columns 1-5, time in 7-11, page count in
# 18-25, modem speed in 27-32, file name in 33-44, remote station in 46-65,
# call duration in 67-70, status in 72-79.
# Usage: awk -v lines=N -v seed=S -f make_log.awk
BEGIN {
  srand(seed)
  split("RECEIVED PARTIAL  FAILED   RECEIVED RECEIVED NOCARRY", status, " ")
  split("14400 9600 4800 2400", speed, " ")
  split("+1 555 0100|+44 20 7946 0018|FAX-OFFICE|+61 2 5550 4411|" \
        "ACME SALES DEPT|+1 212 555 0147|+61 3 7010 2222|NO ID", station, "|")
  for (i = 1; i <= lines; i++) {
    month = 1 + int(rand() * 12); day = 1 + int(rand() * 28)
    hour = int(rand() * 24); minute = int(rand() * 60)
    pages = 1 + int(rand() * 40)
    line = sprintf("%02d-%02d %02d:%02d      %2d pages %-6sFAX%05d.FAX %-20s %3ds %-8s",
                   month, day, hour, minute, pages, speed[1 + int(rand() * 4)],
                   int(rand() * 100000), station[1 + int(rand() * 8)],
                   10 + int(rand() * 900), status[1 + int(rand() * 6)])
    printf "%s\r\n", line
  }
}
