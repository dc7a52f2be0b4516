// A settings file in the layouts people write (both line ends, blanks in
// and around names, an indented key, a comment, an empty value, a last line
// without its end), shared by the settings-file tests.
#pragma once

namespace conftest {

inline constexpr char kLayout[] =
    "# settings\n"
    "[LDAP]\n"
    "LDAP_TIME_OUT=30\n"
    "[ TSA ]\n"
    "TSA_TIME_OUT = 7   \n"
    "[ZIZ]\r\n"
    "#TIME_OUT = 5\r\n"
    "  PORT = 99\r\n"
    "TIME_OUT   =   30  \r\n"
    "IP= 10.0.0.1\r\n"
    "EMPTY =\r\n"
    "[VALIDATOIN_OPTION]\n"
    "IPS = 1.2.3;4.5.6\n"
    "LDAP_INFO_COUNT = 2";

}  // namespace conftest
