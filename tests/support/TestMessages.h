#pragma once
// A message service for tests: records every box and answers from a queue.
#include "platform/widgets/MessageService.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

class TestMessages : public MessageService
{
public:
    TestMessages() { setMessageService(this); }
    ~TestMessages() override { setMessageService(nullptr); }

    MsgResult show(const MessageRequest &request) override
    {
        shown.push_back(request);
        if (!answers.empty()) {
            const MsgResult a = answers.front();
            answers.pop_front();
            return a;
        }
        if (request.buttons & MbOk) return MsgResult::Ok;
        if (request.buttons & MbYes) return MsgResult::Yes;
        return MsgResult::None;
    }

    // Input boxes: recorded as "caption|prompt|pre-filled value"; answered
    // from `inputs` (nullopt is Cancel), Cancel when it is empty.
    bool inputQuery(const std::string &caption, const std::string &prompt, std::string &value) override
    {
        queries.push_back(caption + "|" + prompt + "|" + value);
        if (inputs.empty())
            return false;
        const std::optional<std::string> a = inputs.front();
        inputs.pop_front();
        if (!a)
            return false;
        value = *a;
        return true;
    }

    // The texts of the boxes shown so far.
    std::vector<std::string> texts() const
    {
        std::vector<std::string> t;
        for (const auto &r : shown)
            t.push_back(r.text);
        return t;
    }

    std::vector<MessageRequest> shown;
    std::deque<MsgResult> answers;
    std::vector<std::string> queries;
    std::deque<std::optional<std::string>> inputs;
};
