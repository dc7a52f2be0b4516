// The certificate the demonstration shows when no file is named: a small
// self-signed P-256 certificate made once with
//   openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes
//     -subj "/C=KR/O=zadadod_ed/CN=zadadod_ed demonstration" -days 3650 -set_serial 0x2026122601
//     -addext "basicConstraints=critical,CA:FALSE" -addext "keyUsage=critical,digitalSignature"
//     -addext "subjectAltName=DNS:demo.zadadod-ed.example,email:demo@zadadod-ed.example"
// (its key was thrown away).
#pragma once

static const char kDemoCertificate[] =
    "-----BEGIN CERTIFICATE-----\n"
    "MIICHDCCAcKgAwIBAgIFICYSJgEwCgYIKoZIzj0EAwIwRTELMAkGA1UEBhMCS1Ix\n"
    "EzARBgNVBAoMCnphZGFkb2RfZWQxITAfBgNVBAMMGHphZGFkb2RfZWQgZGVtb25z\n"
    "dHJhdGlvbjAeFw0yNjEyMjYwNDM5NTJaFw0zNjEyMjMwNDM5NTJaMEUxCzAJBgNV\n"
    "BAYTAktSMRMwEQYDVQQKDAp6YWRhZG9kX2VkMSEwHwYDVQQDDBh6YWRhZG9kX2Vk\n"
    "IGRlbW9uc3RyYXRpb24wWTATBgcqhkjOPQIBBggqhkjOPQMBBwNCAATwVf6+kSt1\n"
    "zwjAqlSsbzTJdp3ZLgl/LNuv9rxyzhqFZ0ZREHVDoR44NxyWSxnsGIQ5OAO/apVW\n"
    "fcfwk6M6psNMo4GeMIGbMB0GA1UdDgQWBBQnW3Y/79qJ8s4/kQXl8yrLuXNp2DAf\n"
    "BgNVHSMEGDAWgBQnW3Y/79qJ8s4/kQXl8yrLuXNp2DAMBgNVHRMBAf8EAjAAMA4G\n"
    "A1UdDwEB/wQEAwIHgDA7BgNVHREENDAyghdkZW1vLnphZGFkb2QtZWQuZXhhbXBs\n"
    "ZYEXZGVtb0B6YWRhZG9kLWVkLmV4YW1wbGUwCgYIKoZIzj0EAwIDSAAwRQIhAOMG\n"
    "9RokE+Zctua7It/T9mTiL6iU7sNGpws3yhVp2WkzAiAG38I89XV9Hyckw30M3rU3\n"
    "HqLk27ICkrjTx7qlQD71IA==\n"
    "-----END CERTIFICATE-----\n"
    ;
