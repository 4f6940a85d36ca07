#pragma once
// An XML-RPC caller of a test's server on the loopback address.
#include "store_publishing/xmlrpc/XmlRpcClient.h"

#include <memory>
#include <string>

inline std::unique_ptr<RpcCaller> callerFor(int port, const std::string &endPoint)
{
    auto caller = std::make_unique<RpcCaller>();
    caller->host = "127.0.0.1";
    caller->port = port;
    caller->endPoint = endPoint;
    return caller;
}
