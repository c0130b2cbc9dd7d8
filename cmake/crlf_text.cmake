# Copies a text file with CR LF line ends and the UTF-8 byte order mark,
# which every version of Windows' Notepad needs to read it right (without
# the mark, Notepad before Windows 10 reads UTF-8 in the ANSI code page):
#
#   cmake -DINPUT=windows/README.txt -DOUTPUT=README.txt -P crlf_text.cmake
file(READ "${INPUT}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 byte_order_mark)
file(WRITE "${OUTPUT}" "${byte_order_mark}${text}")
