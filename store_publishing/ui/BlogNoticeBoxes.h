#pragma once
// The blog manager's notices (store_publishing/blog/BlogNotices.h) as message
// boxes of the message service, and the publisher list as a combo box.
class QComboBox;
class BlogManager;

// Installs the boxes; the dialog layer does it at start-up
// (registerPublishingDialogs, registerUploadDialogs).
void installBlogNoticeBoxes();

// Items: DisplayName with the UniqueID as item data. The selected publisher
// stays selected when it is still listed, else the first one is; the
// box's listeners hear one change of selection at most.
void fillPublisherCombo(QComboBox *combo, const BlogManager &manager);
