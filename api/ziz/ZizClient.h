// The client of the integrated validation server: a small XML protocol
// over HTTP/1.0.  A request of type A1 asks whether a certificate is
// valid, one of type B1 whether it belongs to the holder of a resident or
// business registration number, which travels encrypted to the server's
// key-management certificate.  The answer is a signed XML element; its
// result code is read only from inside that element, once its digest,
// its signature and the signer's certificate have been checked.
//
// The server's signing and key-management certificates are fetched from
// the directory entry named in the settings file and kept in the cache
// directory ("cache/ZIZ/ZIZ_SignCert.der", "cache/ZIZ/ZIZ_KmCert.der")
// until their notAfter.  Failures are recorded under the export's name.
#pragma once
#include "api/ApiContext.h"

// The [ZIZ] section of a settings file.
struct ZizSettings {
  BinStr host;
  int port = 0;
  BinStr svrCertUrl;
};

// Reads IP, PORT and SVR_KM_CERT_URL (2112-2114 when missing, 1226 when
// the file cannot be read) and, while the context has none, TIME_OUT.
int zizReadSettings(TAVO_CTX* ctx, const char* funcName, const char* confPath, ZizSettings& out);

// A1 for "TAVO_CERT_VerifyByZIZ", B1 for "TAVO_VID_VerifyByZIZ" (personInfo:
// the registration number, by length; it leaves this function encrypted
// only).  nonceOut: the Base64 nonce text sent.
int zizMakeRequest(TAVO_CTX* ctx, const char* funcName, const BinStr& personInfo, const char* svrCertUrl,
                   const BinStr& cert, const BinStr& myCert, BinStr& nonceOut, BinStr& requestOut);
int zizSendRecv(TAVO_CTX* ctx, const char* funcName, const char* host, int port, const BinStr& request,
                BinStr& responseOut);
// 0 when the server answered RespCode 0; its other codes through the
// result-code table.
int zizProcessResponse(TAVO_CTX* ctx, const char* funcName, const BinStr& nonce, const char* svrCertUrl,
                       const BinStr& response);
// kind 2: the signing certificate ("signcertificate"); any other: the
// key-management certificate ("usercertificate").
int zizGetServerCert(TAVO_CTX* ctx, const char* funcName, const char* svrCertUrl, int kind, bool bNoCache,
                     BinStr& certOut);

// One question to the server: the settings of confPath, the request (B1
// when personInfo is given), the exchange and the answer.
int zizAsk(TAVO_CTX* ctx, const char* funcName, const char* confPath, const BinStr& personInfo, const BinStr& cert,
           const BinStr& myCert);

// Elements by text search: mode 0 the text between the tags, mode 1 the
// element with its tags.  The end tag is looked for after the start tag.
// 0, 1 no start tag, 2 no end tag.
int xmlGetElement(const BinStr& xml, const char* tag, int mode, BinStr& out);
// The Type attribute of MessageType: 0, 1 no attribute, 2 no closing quote.
int xmlGetMessageType(const BinStr& xml, BinStr& out);
