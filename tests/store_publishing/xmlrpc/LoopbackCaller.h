#pragma once
// An XML-RPC caller of a test's server on the loopback address.
#include "store_publishing/xmlrpc/XmlRpcClient.h"

#include <memory>
#include <string>

inline std::unique_ptr<RpcCaller> callerFor(int port, const std::string &endPoint)
{
    auto caller = std::make_unique<RpcCaller>();
    caller->m_host = "127.0.0.1";
    caller->m_port = port;
    caller->m_endPoint = endPoint;
    return caller;
}
