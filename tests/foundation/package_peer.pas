{ A second implementation of the drop package format, built on the value
  writer and reader of Free Pascal's class library (the same tagged value
  format). The package tests compile it with fpc and exchange packages with it.

    package_peer read <file>   prints the values of a package, one a line:
                               strings as their UTF-16 code units in hex,
                               the date as the hex bits of its double,
                               content as hex bytes
    package_peer write <file>  writes the fixed package the tests expect }
program package_peer;

{$mode objfpc}{$H+}

uses
  Classes, SysUtils;

function UnitsHex(const S: UnicodeString): string;
var
  I: Integer;
begin
  Result := '';
  for I := 1 to Length(S) do
    Result := Result + IntToHex(Ord(S[I]), 4);
end;

function BytesHex(const B: TBytes): string;
var
  I: Integer;
begin
  Result := '';
  for I := 0 to High(B) do
    Result := Result + IntToHex(B[I], 2);
end;

function ReadBlock(Reader: TReader): TBytes;
var
  N: LongInt;
begin
  N := Reader.ReadInteger;
  SetLength(Result, N);
  if N > 0 then
    Reader.Read(Result[0], N);
end;

procedure ReadPackage(const FileName: string);
var
  Stream: TFileStream;
  Reader: TReader;
  D: TDateTime;
  I: Integer;
begin
  Stream := TFileStream.Create(FileName, fmOpenRead);
  Reader := TReader.Create(Stream, 1024);
  try
    WriteLn('magic=', Reader.ReadString);
    WriteLn('version=', Reader.ReadInteger);
    WriteLn('type=', Reader.ReadInteger);
    D := Reader.ReadDate;
    WriteLn('date=', IntToHex(PInt64(@D)^, 16));
    for I := 1 to 5 do
      WriteLn('text=', UnitsHex(Reader.ReadUnicodeString));
    WriteLn('content=', BytesHex(ReadBlock(Reader)));
    WriteLn('second=', BytesHex(ReadBlock(Reader)));
  finally
    Reader.Free;
    Stream.Free;
  end;
end;

procedure WritePackage(const FileName: string);
var
  Stream: TFileStream;
  Writer: TWriter;
  Content: array[0..255] of Byte;
  Wide: WideString;
  I: Integer;
begin
  for I := 0 to 255 do
    Content[I] := I;
  Stream := TFileStream.Create(FileName, fmCreate);
  Writer := TWriter.Create(Stream, 1024);
  try
    Writer.WriteString('PeloraContentPackage');
    Writer.WriteInteger(2);
    Writer.WriteInteger(4);
    Writer.WriteDate(45000.25);
    { The title as raw Windows-1252 bytes, the preview as a wide string }
    Writer.WriteString('Caf'#$E9' '#$81);
    Wide := 'Caf' + WideChar($E9) + ' ' + WideChar($81) + ' ' + WideChar($20AC);
    Writer.WriteWideString(Wide);
    Writer.WriteString(StringOfChar('s', 300));
    Writer.WriteString('http://example.com/item');
    Writer.WriteString('');
    Writer.WriteInteger(256);
    Writer.Write(Content, 256);
    Writer.WriteInteger(0);
  finally
    Writer.Free;
    Stream.Free;
  end;
end;

begin
  if (ParamCount = 2) and (ParamStr(1) = 'read') then
    ReadPackage(ParamStr(2))
  else if (ParamCount = 2) and (ParamStr(1) = 'write') then
    WritePackage(ParamStr(2))
  else
  begin
    WriteLn(StdErr, 'usage: package_peer read|write <file>');
    Halt(2);
  end;
end.
