#pragma once

class QSqlDatabase;

// Creates the accounts table, or brings one written by an older build of the service to the current
// shape (e-mail and password optional for phone accounts; phone and avatar columns).
void createUsersTable(const QSqlDatabase& database);
