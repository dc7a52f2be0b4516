/* A PKCS#11 module for the token tests that records what it is given, for
 * the cases SoftHSM2 cannot show: it unwraps under CKM_DES3_CBC (its
 * "encryption" leaves the bytes as they are), answers with any number of
 * slots, and has KCDSA keys.  Objects live in memory.  Switches from the
 * environment: ZD_TEST_P11_SLOTS (number of slots, 1 when unset),
 * ZD_TEST_P11_KCDSA (private keys are of the vendor KCDSA type),
 * ZD_TEST_P11_LAX (an unwrapped key is kept neither sensitive nor
 * unextractable, whatever its template asks) and ZD_TEST_P11_FIXED
 * (C_SetAttributeValue refuses: CKR_ATTRIBUTE_READ_ONLY).  What it
 * saw is read back by zdtest_p11_record(name).  Declarations as the Linux
 * form of the standard has them. */
#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

typedef unsigned long ul;
/* The caller's own structures are read through Attr and Mech, so the order and width of their
   fields must stay as they are. */
typedef struct { ul type; void* p; ul len; } Attr;
typedef struct { ul mech; void* p; ul len; } Mech;

enum { kMax = 32, kValue = 4096 };
typedef struct {
  int used;
  ul handle, cls, keyType;
  unsigned char sensitive, extractable;
  unsigned char id[64], label[128], value[kValue];
  ul idLen, labelLen, valueLen;
} Object;

static Object objects[kMax];
/* Table objects and temporary keys draw from this one counter. It is not reset by C_Finalize, so a
   handle from before does not come to name a newer object. */
static ul nextHandle = 10;
/* The generated key has no entry in the table; it is just this handle and the alive flag. A second
   C_GenerateKey replaces the first. */
static ul tempKey = 0;
static int tempAlive = 0;
static ul plainLen = 0, wrappedLen = 0, signMech = 0, signLen = 0;
/* What the template of the last C_UnwrapKey asked for: 0 or 1, or -1 when the attribute was absent
   or nothing has been unwrapped yet. */
static int sensitive = -1, extractable = -1, isPrivate = -1;
static ul setCalls = 0;
static ul findClass = 0;
static int findDone = 0;

static const Attr* find(const Attr* t, ul n, ul type) {
  for (ul i = 0; i < n; ++i) if (t[i].type == type) return &t[i];
  return 0;
}

static int flagOf(const Attr* t, ul n, ul type) {
  const Attr* a = find(t, n, type);
  return a ? *(const unsigned char*)a->p : -1;
}

/* A value longer than cap is dropped whole, not cut: the length stays 0 and out is not written. */
static void copyAttr(const Attr* t, ul n, ul type, unsigned char* out, ul* len, ul cap) {
  const Attr* a = find(t, n, type);
  *len = 0;
  if (!a || a->len > cap) return;
  memcpy(out, a->p, a->len);
  *len = a->len;
}

/* Takes the first free entry and clears it, since C_DestroyObject leaves old contents behind. The
   sensitive and extractable flags start at 0 whatever the template says; C_UnwrapKey sets them
   afterwards. Returns null when all kMax entries are in use. */
static Object* add(const Attr* t, ul n) {
  for (int i = 0; i < kMax; ++i) {
    if (objects[i].used) continue;
    Object* o = &objects[i];
    memset(o, 0, sizeof *o);
    o->used = 1;
    o->handle = nextHandle++;
    const Attr* c = find(t, n, 0x0);
    o->cls = c ? *(const ul*)c->p : 0;
    const Attr* k = find(t, n, 0x100);
    o->keyType = k ? *(const ul*)k->p : 0;
    copyAttr(t, n, 0x102, o->id, &o->idLen, sizeof o->id);
    copyAttr(t, n, 0x3, o->label, &o->labelLen, sizeof o->label);
    copyAttr(t, n, 0x11, o->value, &o->valueLen, sizeof o->value);
    return o;
  }
  return 0;
}

static Object* byHandle(ul h) {
  for (int i = 0; i < kMax; ++i) if (objects[i].used && objects[i].handle == h) return &objects[i];
  return 0;
}

EXPORT ul C_Initialize(void* a) { (void)a; return 0; }
/* Only the objects go. The recorded lengths, flags and counts survive, so a test can still read
   them after the module is finalized. */
EXPORT ul C_Finalize(void* a) { (void)a; memset(objects, 0, sizeof objects); return 0; }

EXPORT ul C_GetSlotList(unsigned char present, ul* list, ul* count) {
  (void)present;
  const char* s = getenv("ZD_TEST_P11_SLOTS");
  const ul n = s ? strtoul(s, 0, 10) : 1;
  /* With a null list only the count is reported, for a caller that asks for the size first. Slots
     are numbered from 1: a setting of 3 gives 1, 2, 3. */
  if (list) {
    if (*count < n) return 0x150;
    for (ul i = 0; i < n; ++i) list[i] = i + 1;
  }
  *count = n;
  return 0;
}

EXPORT ul C_OpenSession(ul slot, ul flags, void* app, void* notify, ul* session) {
  (void)slot; (void)flags; (void)app; (void)notify;
  *session = 1;
  return 0;
}
EXPORT ul C_CloseSession(ul s) { (void)s; return 0; }
EXPORT ul C_Login(ul s, ul user, const unsigned char* pin, ul len) {
  (void)s; (void)user;
  /* The length is compared first, so memcmp does not read past a shorter PIN. */
  return len == 4 && memcmp(pin, "1234", 4) == 0 ? 0 : 0xA0;
}
EXPORT ul C_Logout(ul s) { (void)s; return 0; }

EXPORT ul C_FindObjectsInit(ul s, Attr* t, ul n) {
  (void)s;
  /* Only the class narrows the search; other attributes in the template are ignored. */
  const Attr* c = find(t, n, 0x0);
  findClass = c ? *(const ul*)c->p : 0;
  findDone = 0;
  return 0;
}
EXPORT ul C_FindObjects(ul s, ul* out, ul max, ul* count) {
  (void)s;
  *count = 0;
  /* A search gives its matches in one batch of at most max. The next call reports 0, which ends a
     caller's loop. */
  if (findDone) return 0;
  for (int i = 0; i < kMax && *count < max; ++i) {
    if (objects[i].used && objects[i].cls == findClass) out[(*count)++] = objects[i].handle;
  }
  findDone = 1;
  return 0;
}
EXPORT ul C_FindObjectsFinal(ul s) { (void)s; return 0; }

EXPORT ul C_GetAttributeValue(ul s, ul h, Attr* t, ul n) {
  (void)s;
  Object* o = byHandle(h);
  if (!o) return 0x82;
  for (ul i = 0; i < n; ++i) {
    const void* src = 0;
    ul len = 0;
    /* The vendor type is substituted at query time, for private keys (class 3) only; the stored
       type does not change. */
    ul keyType = getenv("ZD_TEST_P11_KCDSA") && o->cls == 3 ? 0x81000001UL : o->keyType;
    switch (t[i].type) {
      case 0x102: src = o->id; len = o->idLen; break;
      case 0x3: src = o->label; len = o->labelLen; break;
      case 0x11: src = o->value; len = o->valueLen; break;
      case 0x100: src = &keyType; len = sizeof keyType; break;
      case 0x103: src = &o->sensitive; len = 1; break;
      case 0x162: src = &o->extractable; len = 1; break;
      default: return 0x12;
    }
    /* On entry len is the room in the caller's buffer, on return the size of the value. Entries
       before a failing one have already been filled. */
    if (t[i].len < len) return 0x150;
    memcpy(t[i].p, src, len);
    t[i].len = len;
  }
  return 0;
}
EXPORT ul C_SetAttributeValue(ul s, ul h, Attr* t, ul n) {
  (void)s;
  Object* o = byHandle(h);
  if (!o) return 0x82;
  /* Counted before the refusal below, so setCalls also shows attempts that ZD_TEST_P11_FIXED
     turned down. */
  ++setCalls;
  if (getenv("ZD_TEST_P11_FIXED")) return 0x10;
  const int sens = flagOf(t, n, 0x103), extr = flagOf(t, n, 0x162);
  /* A flag missing from the template comes back as -1 and leaves the stored one alone. */
  if (sens >= 0) o->sensitive = (unsigned char)sens;
  if (extr >= 0) o->extractable = (unsigned char)extr;
  return 0;
}

EXPORT ul C_CreateObject(ul s, Attr* t, ul n, ul* h) {
  (void)s;
  Object* o = add(t, n);
  if (!o) return 0x31;
  *h = o->handle;
  return 0;
}
EXPORT ul C_DestroyObject(ul s, ul h) {
  (void)s;
  /* The temporary key is tried first because the table does not know it. Destroying it twice falls
     through to the lookup and fails with 0x82. */
  if (h == tempKey && tempAlive) {
    tempAlive = 0;
    return 0;
  }
  Object* o = byHandle(h);
  if (!o) return 0x82;
  o->used = 0;
  return 0;
}

EXPORT ul C_GenerateKey(ul s, Mech* m, Attr* t, ul n, ul* h) {
  (void)s; (void)t; (void)n;
  if (m->mech != 0x131) return 0x70;
  tempKey = nextHandle++;
  tempAlive = 1;
  *h = tempKey;
  return 0;
}
/* The mechanism's parameter must be 8 octets, the IV for one DES block, and the key must be the
   generated one. */
EXPORT ul C_EncryptInit(ul s, Mech* m, ul h) { (void)s; return m->mech == 0x133 && m->len == 8 && h == tempKey ? 0 : 0x70; }
EXPORT ul C_Encrypt(ul s, const unsigned char* in, ul n, unsigned char* out, ul* outLen) {
  (void)s;
  plainLen = n;
  if (*outLen < n) return 0x150;
  memcpy(out, in, n);
  *outLen = n;
  return 0;
}
EXPORT ul C_UnwrapKey(ul s, Mech* m, ul key, const unsigned char* wrapped, ul n, Attr* t, ul count, ul* h) {
  (void)s; (void)wrapped;
  /* The temporary key must still be alive, so a caller has to unwrap before destroying it. */
  if (m->mech != 0x133 || key != tempKey || !tempAlive) return 0x70;
  wrappedLen = n;
  sensitive = flagOf(t, count, 0x103);
  extractable = flagOf(t, count, 0x162);
  isPrivate = flagOf(t, count, 0x2);
  /* The new object is built from the template alone; of the wrapped octets only their number is
     kept. */
  Object* o = add(t, count);
  if (!o) return 0x31;
  const int lax = getenv("ZD_TEST_P11_LAX") != 0;
  /* Without the lax switch, an absent sensitive (-1) is stored as 0 and an absent extractable (-1)
     as 1, so a key is held back only if its template asks for that outright. */
  o->sensitive = (unsigned char)(lax ? 0 : sensitive == 1);
  o->extractable = (unsigned char)(lax ? 1 : extractable != 0);
  *h = o->handle;
  return 0;
}

/* The mechanism is recorded even when the key handle is unknown and the call fails. */
EXPORT ul C_SignInit(ul s, Mech* m, ul h) { (void)s; signMech = m->mech; return byHandle(h) ? 0 : 0x82; }
EXPORT ul C_Sign(ul s, const unsigned char* in, ul n, unsigned char* out, ul* outLen) {
  (void)s; (void)in;
  signLen = n;
  if (*outLen < 64) return 0x150;
  /* The signature is a fixed pattern that does not depend on the input, so a test can check what
     was passed in but not verify the result. */
  memset(out, 0x5a, 64);
  *outLen = 64;
  return 0;
}

/* Returns -1 for a name it does not know, the same value the three template flags use for
   "absent". */
EXPORT long zdtest_p11_record(const char* what) {
  if (!strcmp(what, "plain")) return (long)plainLen;
  if (!strcmp(what, "wrapped")) return (long)wrappedLen;
  if (!strcmp(what, "sensitive")) return sensitive;
  if (!strcmp(what, "extractable")) return extractable;
  if (!strcmp(what, "private")) return isPrivate;
  if (!strcmp(what, "tempAlive")) return tempAlive;
  if (!strcmp(what, "signMech")) return (long)signMech;
  if (!strcmp(what, "signLen")) return (long)signLen;
  if (!strcmp(what, "setCalls")) return (long)setCalls;
  /* Judges the first private key in the table by its flags as they are now, not as the template
     asked: 1 if sensitive and not extractable, 0 otherwise, -1 if there is no private key. */
  if (!strcmp(what, "keyKept")) {
    for (int i = 0; i < kMax; ++i) {
      if (objects[i].used && objects[i].cls == 3) return objects[i].sensitive == 1 && objects[i].extractable == 0;
    }
    return -1;
  }
  if (!strcmp(what, "objects")) {
    long n = 0;
    /* Temporary keys are not counted here; tempAlive reports on them. */
    for (int i = 0; i < kMax; ++i) n += objects[i].used;
    return n;
  }
  return -1;
}
