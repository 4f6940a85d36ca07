#pragma once
// Settings of the real peers the tests talk to.
#include <QString>

struct WordPressPeer
{
    QString url;    // home page, ending with "/"
    QString xmlrpc; // XML-RPC endpoint
    QString user;
    QString password;
    QString blogId;
    bool ok = false;
};

// Starts (or finds running) the WordPress blog of ../shared/peers and returns
// its settings. Tests that use it require the CTest fixture `wordpress`.
WordPressPeer wordPressPeer();

// The folder holding the shared peers and documents (../shared).
QString sharedDir();
