/*
 * Turns the exceptions a blog call can raise into a BlogError, and builds the warning text of
 * MayHaveTakenEffectError. blogErrorOf keeps the message and the exception itself, then rethrows
 * it so the catch clauses sort it by type into a kind, a fault code and whether the request may
 * have taken effect.
 */
#include "store_publishing/blog/BlogResult.h"

#include "store_publishing/blog/BlogTypes.h"
#include "store_publishing/xmlrpc/XmlRpcTypes.h"
#include "platform/network/Http.h"
#include "platform/errors/Failures.h"

// Keeps the ending's status and cause, so a Cancel stays a Cancel to blogErrorOf; only the message
// grows.
MayHaveTakenEffectError::MayHaveTakenEffectError(const http::HttpError &ending)
    : http::HttpError(std::string(ending.what())
                          + " The request had been sent whole, so the operation may have taken effect on the "
                            "server: check the blog before trying again.",
                      ending.statusCode(), ending.cause(), true)
{}

BlogError blogErrorOf(std::exception_ptr e, std::string concerns)
{
    BlogError error;
    error.concerns = std::move(concerns);
    error.message = exceptionMessage(e);
    error.exception = e;
    try {
        // Rethrown only to match its type. The order of the clauses matters: UnreadableAnswerError
        // before its base ServerFaultError, and MayHaveTakenEffectError before its base HttpError,
        // or each would get its base's kind.
        std::rethrow_exception(e);
    } catch (const CallerError &) {
        error.kind = BlogErrorKind::NotConfigured;
    } catch (const UnreadableAnswerError &x) {
        error.kind = BlogErrorKind::UnreadableAnswer;
        error.faultCode = x.faultCode;
        // The server took the request before its answer went unreadable, so the call may have done
        // its work.
        error.mayHaveTakenEffect = true;
    } catch (const ServerFaultError &x) {
        error.kind = BlogErrorKind::ServerFault;
        error.faultCode = x.faultCode;
    } catch (const XmlRpcError &) {
        error.kind = BlogErrorKind::UnreadableAnswer;
    } catch (const MayHaveTakenEffectError &x) {
        error.kind = x.cause() == http::HttpError::Cause::Cancelled ? BlogErrorKind::Cancelled
                                                                    : BlogErrorKind::Transport;
        error.mayHaveTakenEffect = true;
    } catch (const http::HttpError &) {
        error.kind = isUserCancel(e) ? BlogErrorKind::Cancelled : BlogErrorKind::Transport;
    } catch (...) {
        error.kind = isUserCancel(e) ? BlogErrorKind::Cancelled : BlogErrorKind::Other;
    }
    return error;
}
