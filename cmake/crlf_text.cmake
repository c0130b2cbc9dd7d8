# Copies a text file with CR LF line ends, the ones Windows' Notepad shows
# in every version:
#
#   cmake -DINPUT=README.md -DOUTPUT=README.txt -P crlf_text.cmake
file(READ "${INPUT}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
