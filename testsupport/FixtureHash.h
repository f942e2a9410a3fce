// Password hashes for test fixtures: the stored form at the lowest cost, so fixtures and logins stay quick.
#pragma once
#include <QString>

namespace testsupport {

// A hash of `password` in the stored argon2id form ("$argon2id$v=19$m=8,t=1,p=1$..."), made
// at the least cost the hashing library allows and kept per password, so each password is
// hashed once per program. core::verifyPassword checks it at the cost the form names,
// well under a millisecond against the 0.15 s of core::hashPassword's cost. Fixtures only:
// what a test checks about the stored form of a saved password comes from core::hashPassword.
QString fixtureHash(const QString& password);

} // namespace testsupport
