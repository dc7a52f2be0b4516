// The subjectAltName extension value as display text: one name per line,
// each as its general-name label and value; an otherName as its type and
// value in hexadecimal, or, for identifyData, the holder's name and VID.
#pragma once
#include "src/ASN1/PObject.h"

class PSubAltNameUtil : public PObject {
 public:
  PSubAltNameUtil() = default;
  ~PSubAltNameUtil() override = default;

  // text := the names of the GeneralNames extnValue.  0; 1 it does not
  // decode (text left as it was); 2 a name cannot be had; 3 a name does not
  // render; 4, 5 an otherName unreadable; 6, 7 its VID unreadable.
  int parseSubjectAlternativeName(const BinStr& extnValue, BinStr& text);

 private:
  int appendOtherName(const BinStr& alternative, BinStr& text);
};
