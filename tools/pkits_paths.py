#!/usr/bin/env python3
"""Prints the first four columns of tests/vectors/pkits/paths.txt: for every
PKITS test of sections 4.1 to 4.13 and 4.16 the end-entity certificate and
the CA certificates of its path (below the trust anchor), found by issuer
name and key identifier in cryptography-vectors' x509/PKITS_data/certs.
Needs Debian's python3-cryptography.  Run once; the settings and expected
verdicts (the last columns) are kept by hand in the table."""
import os
from cryptography import x509

D = "/usr/lib/python3/dist-packages/cryptography_vectors/x509/PKITS_data/certs"
SECTIONS = [
    ("4.1", ["ValidCertificatePath", "InvalidCASignature", "InvalidEESignature", "ValidDSASignatures",
             "ValidDSAParameterInheritance", "InvalidDSASignature"]),
    ("4.2", ["InvalidCAnotBeforeDate", "InvalidEEnotBeforeDate", "Validpre2000UTCnotBeforeDate",
             "ValidGeneralizedTimenotBeforeDate", "InvalidCAnotAfterDate", "InvalidEEnotAfterDate",
             "Invalidpre2000UTCEEnotAfterDate", "ValidGeneralizedTimenotAfterDate"]),
    ("4.3", ["InvalidNameChaining", "InvalidNameChainingOrder", "ValidNameChainingWhitespace",
             "ValidNameChainingWhitespace", "ValidNameChainingCapitalization", "ValidNameUIDs",
             "ValidRFC3280MandatoryAttributeTypes", "ValidRFC3280OptionalAttributeTypes",
             "ValidUTF8StringEncodedNames", "ValidRolloverfromPrintableStringtoUTF8String",
             "ValidUTF8StringCaseInsensitiveMatch"]),
    ("4.4", ["InvalidMissingCRL", "InvalidRevokedCA", "InvalidRevokedEE", "InvalidBadCRLSignature",
             "InvalidBadCRLIssuerName", "InvalidWrongCRL", "ValidTwoCRLs", "InvalidUnknownCRLEntryExtension",
             "InvalidUnknownCRLExtension", "InvalidUnknownCRLExtension", "InvalidOldCRLnextUpdate",
             "Invalidpre2000CRLnextUpdate", "ValidGeneralizedTimeCRLnextUpdate", "ValidNegativeSerialNumber",
             "InvalidNegativeSerialNumber", "ValidLongSerialNumber", "ValidLongSerialNumber",
             "InvalidLongSerialNumber", "ValidSeparateCertificateandCRLKeys",
             "InvalidSeparateCertificateandCRLKeys", "InvalidSeparateCertificateandCRLKeys"]),
    ("4.5", ["ValidBasicSelfIssuedOldWithNew", "InvalidBasicSelfIssuedOldWithNew", "ValidBasicSelfIssuedNewWithOld",
             "ValidBasicSelfIssuedNewWithOld", "InvalidBasicSelfIssuedNewWithOld", "ValidBasicSelfIssuedCRLSigningKey",
             "InvalidBasicSelfIssuedCRLSigningKey", "InvalidBasicSelfIssuedCRLSigningKey"]),
    ("4.6", ["InvalidMissingbasicConstraints", "InvalidcAFalse", "InvalidcAFalse", "ValidbasicConstraintsNotCritical",
             "InvalidpathLenConstraint", "InvalidpathLenConstraint", "ValidpathLenConstraint", "ValidpathLenConstraint",
             "InvalidpathLenConstraint", "InvalidpathLenConstraint", "InvalidpathLenConstraint",
             "InvalidpathLenConstraint", "ValidpathLenConstraint", "ValidpathLenConstraint",
             "ValidSelfIssuedpathLenConstraint", "InvalidSelfIssuedpathLenConstraint",
             "ValidSelfIssuedpathLenConstraint"]),
    ("4.7", ["InvalidkeyUsageCriticalkeyCertSignFalse", "InvalidkeyUsageNotCriticalkeyCertSignFalse",
             "ValidkeyUsageNotCritical", "InvalidkeyUsageCriticalcRLSignFalse", "InvalidkeyUsageNotCriticalcRLSignFalse"]),
    ("4.8", ["AllCertificatesSamePolicies", "AllCertificatesNoPolicies", "DifferentPolicies", "DifferentPolicies",
             "DifferentPolicies", "OverlappingPolicies", "DifferentPolicies", "DifferentPolicies", "DifferentPolicies",
             "AllCertificatesSamePolicies", "AllCertificatesanyPolicy", "DifferentPolicies",
             "AllCertificatesSamePolicies", "AnyPolicy", "UserNoticeQualifier", "UserNoticeQualifier",
             "UserNoticeQualifier", "UserNoticeQualifier", "UserNoticeQualifier", "CPSPointerQualifier"]),
    ("4.9", ["ValidrequireExplicitPolicy", "ValidrequireExplicitPolicy", "InvalidrequireExplicitPolicy",
             "ValidrequireExplicitPolicy", "InvalidrequireExplicitPolicy", "ValidSelfIssuedrequireExplicitPolicy",
             "InvalidSelfIssuedrequireExplicitPolicy", "InvalidSelfIssuedrequireExplicitPolicy"]),
    ("4.10", ["ValidPolicyMapping", "InvalidPolicyMapping", "ValidPolicyMapping", "InvalidPolicyMapping",
              "ValidPolicyMapping", "ValidPolicyMapping", "InvalidMappingFromanyPolicy", "InvalidMappingToanyPolicy",
              "ValidPolicyMapping", "InvalidPolicyMapping", "ValidPolicyMapping", "ValidPolicyMapping",
              "ValidPolicyMapping", "ValidPolicyMapping"]),
    ("4.11", ["InvalidinhibitPolicyMapping", "ValidinhibitPolicyMapping", "InvalidinhibitPolicyMapping",
              "ValidinhibitPolicyMapping", "InvalidinhibitPolicyMapping", "InvalidinhibitPolicyMapping",
              "ValidSelfIssuedinhibitPolicyMapping", "InvalidSelfIssuedinhibitPolicyMapping",
              "InvalidSelfIssuedinhibitPolicyMapping", "InvalidSelfIssuedinhibitPolicyMapping",
              "InvalidSelfIssuedinhibitPolicyMapping"]),
    ("4.12", ["InvalidinhibitAnyPolicy", "ValidinhibitAnyPolicy", "inhibitAnyPolicy", "InvalidinhibitAnyPolicy",
              "InvalidinhibitAnyPolicy", "InvalidinhibitAnyPolicy", "ValidSelfIssuedinhibitAnyPolicy",
              "InvalidSelfIssuedinhibitAnyPolicy", "ValidSelfIssuedinhibitAnyPolicy",
              "InvalidSelfIssuedinhibitAnyPolicy"]),
    ("4.13", ["ValidDNnameConstraints", "InvalidDNnameConstraints", "InvalidDNnameConstraints",
              "ValidDNnameConstraints", "ValidDNnameConstraints", "ValidDNnameConstraints", "InvalidDNnameConstraints",
              "InvalidDNnameConstraints", "InvalidDNnameConstraints", "InvalidDNnameConstraints",
              "ValidDNnameConstraints", "InvalidDNnameConstraints", "InvalidDNnameConstraints",
              "ValidDNnameConstraints", "InvalidDNnameConstraints", "InvalidDNnameConstraints",
              "InvalidDNnameConstraints", "ValidDNnameConstraints", "ValidDNnameConstraints",
              "InvalidDNnameConstraints", "ValidRFC822nameConstraints", "InvalidRFC822nameConstraints",
              "ValidRFC822nameConstraints", "InvalidRFC822nameConstraints", "ValidRFC822nameConstraints",
              "InvalidRFC822nameConstraints", "ValidDNandRFC822nameConstraints", "InvalidDNandRFC822nameConstraints",
              "InvalidDNandRFC822nameConstraints", "ValidDNSnameConstraints", "InvalidDNSnameConstraints",
              "ValidDNSnameConstraints", "InvalidDNSnameConstraints", "ValidURInameConstraints",
              "InvalidURInameConstraints", "ValidURInameConstraints", "InvalidURInameConstraints",
              "InvalidDNSnameConstraints"]),
    ("4.16", ["ValidUnknownNotCriticalCertificateExtension", "InvalidUnknownCriticalCertificateExtension"]),
]
# Tests that reuse another test's end-entity certificate.
SHARED_EE = {"4.8.1": "ValidCertificatePathTest1EE.crt"}

def load(f):
    return x509.load_der_x509_certificate(open(os.path.join(D, f), "rb").read())

def ski(c):
    try: return c.extensions.get_extension_for_class(x509.SubjectKeyIdentifier).value.digest
    except x509.ExtensionNotFound: return None

def aki(c):
    try: return c.extensions.get_extension_for_class(x509.AuthorityKeyIdentifier).value.key_identifier
    except x509.ExtensionNotFound: return None

cas = {}
for f in sorted(os.listdir(D)):
    if f.endswith("EE.crt") or f == "TrustAnchorRootCertificate.crt": continue
    try: cas[f] = load(f)
    except ValueError:  # DSA parameters inherited: the parser refuses them
        pass
root = load("TrustAnchorRootCertificate.crt")

def chain(ee_file):
    try: cur = load(ee_file)
    except ValueError:  # DSA parameters inherited from the CA
        return ["DSAParametersInheritedCACert.crt", "DSACACert.crt"]
    out, seen = [], set()
    while True:
        if cur.issuer == root.subject and aki(cur) == ski(root): return out
        cands = [f for f, c in cas.items() if c.subject == cur.issuer and ski(c) == aki(cur) and f not in seen]
        if not cands:  # the name chaining tests: names differ on purpose
            cands = [f for f, c in cas.items() if ski(c) == aki(cur) and f not in seen]
        if len(cands) != 1:
            return out + ["?" + ",".join(cands)]
        out.append(cands[0]); seen.add(cands[0]); cur = cas[cands[0]]

for sec, names in SECTIONS:
    for i, name in enumerate(names, 1):
        tid = "%s.%d" % (sec, i)
        ee = SHARED_EE.get(tid, "%sTest%dEE.crt" % (name, i))
        path = list(reversed(chain(ee)))
        print("%s %s%s %s %s" % (tid, name, "" if name.endswith("Test%d" % i) else "Test%d" % i, ee,
                                 ",".join(path) or "-"))
