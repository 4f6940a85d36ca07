<?php
// Parses an XML-RPC message from standard input with WordPress's own parser
// (IXR_Message) and prints its values one per line in the tests' dump form.
// Exits 2 when parse() fails, 3 when a string is not UTF-8.
function apply_filters($tag, $value) { return $value; }
function __($text) { return $text; }

$dir = $argv[1] ?? '/usr/share/wordpress/wp-includes/IXR';
require $dir . '/class-IXR-date.php';
require $dir . '/class-IXR-message.php';

function dump($v) {
    if ($v instanceof IXR_Date) return 'date ' . $v->getIso();
    if (is_bool($v)) return 'bool ' . ($v ? '1' : '0');
    if (is_int($v)) return 'int ' . $v;
    if (is_float($v)) return 'double ' . $v;
    if (is_string($v)) {
        if (preg_match('//u', $v) !== 1) {
            fwrite(STDERR, "not UTF-8: " . bin2hex($v) . "\n");
            exit(3);
        }
        return 'string "' . $v . '"';
    }
    if (is_array($v)) {
        $parts = array();
        if (array_is_list($v)) {
            foreach ($v as $x) $parts[] = dump($x);
            return '[' . implode(', ', $parts) . ']';
        }
        foreach ($v as $k => $x) $parts[] = $k . ': ' . dump($x);
        return '{' . implode(', ', $parts) . '}';
    }
    return 'unknown';
}

$message = new IXR_Message(stream_get_contents(STDIN));
if (!$message->parse()) {
    fwrite(STDERR, "parse() failed\n");
    exit(2);
}
echo $message->messageType, "\n";
if ($message->messageType == 'methodCall') echo $message->methodName, "\n";
if ($message->messageType == 'fault') echo 'fault ', $message->faultCode, ' "', $message->faultString, "\"\n";
foreach ($message->params as $p) echo dump($p), "\n";
