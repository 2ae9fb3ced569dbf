# cmake -DIN=FILE -DOUT=COPY -P cmake/crlf-copy.cmake: FILE copied to COPY
# with CR LF line ends, as Windows' text readers want them.
file(READ ${IN} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
