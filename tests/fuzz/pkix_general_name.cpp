// Fuzz target: any input read as general names and as every extension
// content that holds them decodes or fails with a code, and every typed
// getter of what decodes stays inside the input.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "src/ASN1Pkix/ext/RAuthorityKeyIdentifier.h"
#include "src/ASN1Pkix/ext/RCertificatePolicies.h"
#include "src/ASN1Pkix/ext/RNameConstraints.h"
#include "src/ASN1Pkix/names/RORAddress.h"
#include "src/ASN1Pkix/vid/RVID.h"
#include "tests/fuzz/roundtrip.h"

namespace {

// Calls the typed getters whichever alternative was decoded, so each one also meets names of the
// other kinds and must cope with them.
void readName(const BinStr& der) {
  RGeneralName gn;
  if (gn.fromASN1Object(der) != 0) return;
  BinStr typeId, raw(gn.getRawValue());
  gn.getOtherName(typeId);
  gn.getRFC822Name();
  gn.getDNSName();
  gn.getUniformResourceIdentifier();
  gn.getDNformDirectoryName();
  gn.getIPAddress();
  gn.getRegisteredID();
  zdfuzz::rewritesItself(gn);
  // Without this return, setAt(0) below would have no octet to replace.
  if (raw.isEmpty()) return;
  // 0x30 is the universal SEQUENCE tag. Inside a GeneralName an address carries a context tag
  // instead, for example 0xA3, so the first octet is replaced before the address is decoded as a
  // record of its own.
  raw.setAt(0, 0x30);
  RORAddress address;
  if (address.fromASN1Object(raw) == 0) {
    RBuiltInStandardAttributes& b = address.getBuiltInStandardAttributes();
    b.getNetwork_address();
    b.getOrganization_name();
    b.getPersonal_name().getSurName();
    for (int i = 0; i < b.getOrganizational_unit_names().getCount(); ++i)
      b.getOrganizational_unit_names().getOrganizationalUnitName(i);
  }
  // The raw value is fetched from gn again because the first octet of raw has been overwritten.
  REDIPartyName edi;
  if (edi.fromASN1Object(gn.getRawValue()) == 0) edi.getPartyName().getUTF8String();
}

void readNames(RGeneralNames& names) {
  for (int i = 0; i < names.getCount(); ++i) readName(BinStr(names.get(i)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const BinStr der(data, static_cast<int>(size));
  readName(der);
  RGeneralNames names;
  if (names.fromASN1Object(der) == 0) {
    readNames(names);
    zdfuzz::rewritesItself(names);
  }

  RAuthorityKeyIdentifier aki;
  if (aki.fromASN1Object(der) == 0) {
    aki.getKeyIdentifier();
    aki.getAuthorityCertSerialNumberByteString();
    readNames(aki.getAuthorityCertIssuer());
  }
  RCRLDistPointsSyntax cdp(der);
  // The status is part of the loop condition, so a list that failed to decode is never indexed.
  // The access descriptions below are walked the same way.
  for (int i = 0; cdp.getStatus() == 0 && i < cdp.getCount(); ++i) {
    // The point's status is not looked at: the getters run on a point that failed to decode as
    // well.
    RDistributionPoint dp(BinStr(cdp.get(i)));
    BinStr bits;
    unsigned int unused = 0;
    dp.getReasons(bits, &unused);
    readNames(dp.getDistributionPoint().getFullName());
    readNames(dp.getCRLIssuer());
  }
  RAuthorityInfoAccessSyntax aia(der);
  for (int i = 0; aia.getStatus() == 0 && i < aia.getCount(); ++i) {
    RAccessDescription ad;
    // The location is encoded and handed to readName as a separate input, which also tests that
    // what was written decodes as a general name.
    if (ad.fromASN1Object(BinStr(aia.get(i))) == 0) readName(BinStr(ad.getAccessLocation().toASN1Object()));
  }
  RNameConstraints nc;
  if (nc.fromASN1Object(der) == 0) {
    // Pointers let one loop serve both the permitted and the excluded list without copying either.
    for (RGeneralSubtrees* list : {&nc.getPermittedSubtrees(), &nc.getExcludedSubtrees()})
      for (int i = 0; i < list->getCount(); ++i) {
        RGeneralSubtree st;
        if (st.fromASN1Object(BinStr(list->get(i))) == 0) readName(BinStr(st.getBase().toASN1Object()));
      }
  }
  RPolicyMappings pm;
  BinStr a, b;
  // The count check comes first because mapping 0 exists only in a list that is not empty.
  if (pm.fromASN1Object(der) == 0 && pm.getCount() > 0) pm.getPolicyMapping(0, a, b);
  RCertificatePolicies policies;
  // The list is decoded again before each pass, into the same object, so reading over an already
  // filled record is exercised too. Three policies take four decodes, the last one only to find
  // that i has reached the count; the limit of 8 bounds this repeated work.
  for (int i = 0; policies.fromASN1Object(der) == 0 && i < policies.getCount() && i < 8; ++i) {
    RPolicyInformation info;
    if (info.fromASN1Object(BinStr(policies.getPolicyInformation(i))) != 0) continue;
    for (int q = 0; q < info.getPolicyQualifierCount(); ++q) {
      RPolicyQualifierInfo qi;
      if (qi.fromASN1Object(BinStr(info.getPolicyQualifierInfo(q))) != 0) continue;
      RUserNotice notice;
      if (notice.fromASN1Object(qi.getQualifier()) != 0) continue;
      int n = 0;
      // Number 0 is asked for without checking that the notice has any, so the getter also meets
      // an empty list.
      notice.getNoticeRef().getNoticeNumber(0, n);
      notice.getExplicitText().getUTF8String();
    }
  }
  RIdentifyData id;
  if (id.fromASN1Object(der) == 0) id.getRealName();
  RVID vid;
  if (vid.fromASN1Object(der) == 0) vid.getVirtualID();
  return 0;
}
