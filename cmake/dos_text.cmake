# cmake -DSOURCE=... -DTARGET=... -P dos_text.cmake: a copy of a text file
# with CR LF line ends, for Windows and DOS readers (the build-time twin of
# trovane_dos_text in packaging.cmake, for files the build makes).
file(READ ${SOURCE} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TARGET} "${text}")
