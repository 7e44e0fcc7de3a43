<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AboutDialog</name>
    <message>
        <source>Dialog</source>
        <translation>About Kt Smart</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Kt Smart 1.0.3</source>
        <translation>Kt Smart 1.0.3</translation>
    </message>
    <message>
        <source>Commissioning and diagnostics for
variable-frequency drives: parameters,
four-channel scope and X/Y table over
Modbus-RTU, KeyBus and CAN.
Every step is logged to SysRecord.txt.</source>
        <translation>Commissioning and diagnostics for
variable-frequency drives: parameters,
four-channel scope and X/Y table over
Modbus-RTU, KeyBus and CAN.
Every step is logged to SysRecord.txt.</translation>
    </message>
</context>
<context>
    <name>CDownTable</name>
    <message>
        <source>Table Download</source>
        <translation>Table Download</translation>
    </message>
    <message>
        <source>Download Data</source>
        <translation>Download Data</translation>
    </message>
    <message>
        <source>Data Cfg</source>
        <translation>Data Cfg</translation>
    </message>
    <message>
        <source>Load Data Cfg</source>
        <translation>Load Data Cfg</translation>
    </message>
    <message>
        <source>NO</source>
        <translation>NO</translation>
    </message>
    <message>
        <source>Can not find TableData.txt!
</source>
        <translation>Can not find TableData.txt!
</translation>
    </message>
    <message>
        <source>Can not read TableData.txt!
</source>
        <translation>Can not read TableData.txt!
</translation>
    </message>
    <message>
        <source>
TableData.txt is not taken; the table stays as it was.</source>
        <translation>
TableData.txt is not taken; the table stays as it was.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source> Nothing was sent.</source>
        <translation> Nothing was sent.</translation>
    </message>
    <message>
        <source>通讯协议错误</source>
        <translation>Communication protocol error</translation>
    </message>
    <message>
        <source>ERROR</source>
        <translation>ERROR</translation>
    </message>
    <message>
        <source>Connect fail</source>
        <translation>Connection failed</translation>
    </message>
    <message>
        <source>Response Error</source>
        <translation>Response Error</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Download OK</source>
        <translation>Download OK</translation>
    </message>
    <message>
        <source>%1 item %2 &quot;%3&quot; %4.</source>
        <translation>%1 item %2 &quot;%3&quot; %4.</translation>
    </message>
    <message>
        <source>is not a number</source>
        <translation>is not a number</translation>
    </message>
    <message>
        <source>has a step finer than 0.1</source>
        <translation>has a step finer than 0.1</translation>
    </message>
    <message>
        <source>is beyond the drive&apos;s 32-bit range</source>
        <translation>is beyond the drive&apos;s 32-bit range</translation>
    </message>
    <message>
        <source>Row %1: %2 value &quot;%3&quot; %4.</source>
        <translation>Row %1: %2 value &quot;%3&quot; %4.</translation>
    </message>
</context>
<context>
    <name>CParameter</name>
    <message>
        <source>MainWindow</source>
        <translation>Choose parameter</translation>
    </message>
    <message>
        <source>Invert parameter</source>
        <translation>Choose parameter</translation>
    </message>
    <message>
        <source>Parameter</source>
        <translation>Parameter</translation>
    </message>
</context>
<context>
    <name>Catalogue</name>
    <message>
        <source>Can not find file </source>
        <translation>Can not find file </translation>
    </message>
    <message>
        <source> file is error!
</source>
        <translation> file is error!
</translation>
    </message>
    <message>
        <source> file is error!</source>
        <translation> file is error!</translation>
    </message>
    <message>
        <source>line %1: %2</source>
        <translation>line %1: %2</translation>
    </message>
</context>
<context>
    <name>ComDis</name>
    <message>
        <source>Connection failed</source>
        <translation>Connection failed</translation>
    </message>
    <message>
        <source>Could not open the CAN adapter!</source>
        <translation>Could not open the CAN adapter!</translation>
    </message>
    <message>
        <source>not connected</source>
        <translation>not connected</translation>
    </message>
    <message>
        <source>connected</source>
        <translation>connected</translation>
    </message>
    <message>
        <source>no answer</source>
        <translation>no answer</translation>
    </message>
    <message>
        <source>port error</source>
        <translation>port error</translation>
    </message>
    <message>
        <source>port open, waiting for station %1</source>
        <translation>port open, waiting for station %1</translation>
    </message>
    <message>
        <source>, station %1</source>
        <translation>, station %1</translation>
    </message>
    <message>
        <source>protocol %1</source>
        <translation>protocol %1</translation>
    </message>
    <message>
        <source>station %1</source>
        <translation>station %1</translation>
    </message>
    <message>
        <source>unit %1</source>
        <translation>unit %1</translation>
    </message>
</context>
<context>
    <name>ComMonitor</name>
    <message>
        <source>Communication Monitor</source>
        <translation>Communication Monitor</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Save…</source>
        <translation>Save…</translation>
    </message>
    <message>
        <source>Save traffic</source>
        <translation>Save traffic</translation>
    </message>
    <message>
        <source>Text files (*.txt);;All files (*)</source>
        <translation>Text files (*.txt);;All files (*)</translation>
    </message>
    <message>
        <source>%1 frames (the last %2 are kept)</source>
        <translation>%1 frames (the last %2 are kept)</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>Paused</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>Could not save %1:
%2</source>
        <translation>Could not save %1:
%2</translation>
    </message>
    <message>
        <source>Requests</source>
        <translation>Requests</translation>
    </message>
    <message>
        <source>Replies</source>
        <translation>Replies</translation>
    </message>
    <message>
        <source>Time-outs</source>
        <translation>Time-outs</translation>
    </message>
    <message>
        <source>CRC errors</source>
        <translation>CRC errors</translation>
    </message>
    <message>
        <source>Exceptions</source>
        <translation>Exceptions</translation>
    </message>
    <message>
        <source>Re-sends</source>
        <translation>Re-sends</translation>
    </message>
    <message>
        <source>Other station dropped</source>
        <translation>Other station dropped</translation>
    </message>
    <message>
        <source>New requests written to the line (re-sends not included)</source>
        <translation>New requests written to the line (re-sends not included)</translation>
    </message>
    <message>
        <source>Complete answers from the addressed station with a good CRC, refusals included</source>
        <translation>Complete answers from the addressed station with a good CRC, refusals included</translation>
    </message>
    <message>
        <source>Requests that got no complete answer in time</source>
        <translation>Requests that got no complete answer in time</translation>
    </message>
    <message>
        <source>Answers whose CRC or checksum was wrong</source>
        <translation>Answers whose CRC or checksum was wrong</translation>
    </message>
    <message>
        <source>Answers in which the drive refused the request (Modbus exception, CAN error report)</source>
        <translation>Answers in which the drive refused the request (Modbus exception, CAN error report)</translation>
    </message>
    <message>
        <source>Requests written again after a time-out or a CRC error</source>
        <translation>Requests written again after a time-out or a CRC error</translation>
    </message>
    <message>
        <source>Valid frames from another station on the line, dropped while waiting for ours</source>
        <translation>Valid frames from another station on the line, dropped while waiting for ours</translation>
    </message>
    <message>
        <source>Late answers dropped</source>
        <translation>Late answers dropped</translation>
    </message>
    <message>
        <source>Stray bytes dropped</source>
        <translation>Stray bytes dropped</translation>
    </message>
    <message>
        <source>Answers that came after their time-out or answer an earlier request, dropped so that no value lands in the wrong place</source>
        <translation>Answers that came after their time-out or answer an earlier request, dropped so that no value lands in the wrong place</translation>
    </message>
    <message>
        <source>Bytes that arrived while no request waited for them (late answers, noise), dropped</source>
        <translation>Bytes that arrived while no request waited for them (late answers, noise), dropped</translation>
    </message>
    <message>
        <source>Bytes skipped before an answer</source>
        <translation>Bytes skipped before an answer</translation>
    </message>
    <message>
        <source>Bytes before an answer that cannot begin it (line noise at turn-around, the rest of a late answer), skipped to find the answer&apos;s start</source>
        <translation>Bytes before an answer that cannot begin it (line noise at turn-around, the rest of a late answer), skipped to find the answer&apos;s start</translation>
    </message>
</context>
<context>
    <name>ComThread</name>
    <message>
        <source>Could not connect serial port!</source>
        <translation>Could not connect the serial port!</translation>
    </message>
    <message>
        <source>Connection failed</source>
        <translation>Connection failed</translation>
    </message>
    <message>
        <source>Could not connect to the Modbus TCP server!</source>
        <translation>Could not connect to the Modbus TCP server!</translation>
    </message>
</context>
<context>
    <name>FindDrives</name>
    <message>
        <source>Find drives on %1</source>
        <translation>Find drives on %1</translation>
    </message>
    <message>
        <source>Rates:</source>
        <translation>Rates:</translation>
    </message>
    <message>
        <source>Formats:</source>
        <translation>Formats:</translation>
    </message>
    <message>
        <source>Stations:</source>
        <translation>Stations:</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Use this drive</source>
        <translation>Use this drive</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Stations: A-B within 1-247</source>
        <translation>Stations: A-B within 1-247</translation>
    </message>
    <message>
        <source>About %1 s</source>
        <translation>About %1 s</translation>
    </message>
    <message>
        <source>station %1 at %2 %3</source>
        <translation>station %1 at %2 %3</translation>
    </message>
    <message numerus="yes">
        <source>Cancelled: %n drive(s) found</source>
        <translation>
            <numerusform>Cancelled: %n drive found</numerusform>
            <numerusform>Cancelled: %n drives found</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Done: %n drive(s) found</source>
        <translation>
            <numerusform>Done: %n drive found</numerusform>
            <numerusform>Done: %n drives found</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>FrameTableModel</name>
    <message>
        <source>Time (ms)</source>
        <translation>Time (ms)</translation>
    </message>
    <message>
        <source>Link</source>
        <translation>Link</translation>
    </message>
    <message>
        <source>Dir</source>
        <translation>Dir</translation>
    </message>
    <message>
        <source>Bytes</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>Decoded</source>
        <translation>Decoded</translation>
    </message>
</context>
<context>
    <name>InputPara</name>
    <message>
        <source>Dialog</source>
        <translation>Edit Parameter</translation>
    </message>
    <message>
        <source>个位：</source>
        <translation>Ones:</translation>
    </message>
    <message>
        <source>0：电机1无PG矢量控制</source>
        <translation>0: Motor 1 sensorless vector control</translation>
    </message>
    <message>
        <source>1：电机1带PG矢量控制</source>
        <translation>1: Motor 1 vector control with encoder</translation>
    </message>
    <message>
        <source>2：电机1无PG VF控制</source>
        <translation>2: Motor 1 V/F control without encoder</translation>
    </message>
    <message>
        <source>3：电机1带PG VF控制</source>
        <translation>3: Motor 1 V/F control with encoder</translation>
    </message>
    <message>
        <source>十位：</source>
        <translation>Tens:</translation>
    </message>
    <message>
        <source>0：电机1异步电机</source>
        <translation>0: Motor 1 induction motor</translation>
    </message>
    <message>
        <source>1：电机1同步电机</source>
        <translation>1: Motor 1 synchronous motor</translation>
    </message>
    <message>
        <source>百位：</source>
        <translation>Hundreds:</translation>
    </message>
    <message>
        <source>0：电机2无PG矢量控制</source>
        <translation>0: Motor 2 sensorless vector control</translation>
    </message>
    <message>
        <source>1：电机2带PG矢量控制</source>
        <translation>1: Motor 2 vector control with encoder</translation>
    </message>
    <message>
        <source>2：电机2无PG VF控制</source>
        <translation>2: Motor 2 V/F control without encoder</translation>
    </message>
    <message>
        <source>3：电机2带PG VF控制</source>
        <translation>3: Motor 2 V/F control with encoder</translation>
    </message>
    <message>
        <source>千位：</source>
        <translation>Thousands:</translation>
    </message>
    <message>
        <source>0：电机2异步电机</source>
        <translation>0: Motor 2 induction motor</translation>
    </message>
    <message>
        <source>1：电机2同步电机</source>
        <translation>1: Motor 2 synchronous motor</translation>
    </message>
    <message>
        <source>Hz</source>
        <translation>Hz</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Parameter：</source>
        <translation>Parameter:</translation>
    </message>
    <message>
        <source>P02.01:电机与模式选择</source>
        <translation>P02.01:Motor and mode selection</translation>
    </message>
    <message>
        <source>Edit Parameter</source>
        <translation>Edit Parameter</translation>
    </message>
    <message>
        <source>02:01</source>
        <translation>02:01</translation>
    </message>
    <message>
        <source>Default:</source>
        <translation>Default:</translation>
    </message>
    <message>
        <source>Bit </source>
        <translation>Bit </translation>
    </message>
    <message>
        <source>Default: </source>
        <translation>Default: </translation>
    </message>
    <message>
        <source>Data define error!!!</source>
        <translation>Data define error!!!</translation>
    </message>
    <message>
        <source>Choice:</source>
        <translation>Choice:</translation>
    </message>
</context>
<context>
    <name>MDIPara</name>
    <message>
        <source>Description</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>Memory</source>
        <translation>Memory</translation>
    </message>
    <message>
        <source>Units</source>
        <translation>Units</translation>
    </message>
    <message>
        <source>Get Input data is</source>
        <translation>Input data:</translation>
    </message>
    <message>
        <source> Group is </source>
        <translation> group </translation>
    </message>
    <message>
        <source> Index is </source>
        <translation> index </translation>
    </message>
    <message>
        <source> Data is </source>
        <translation> data </translation>
    </message>
    <message>
        <source> 0X</source>
        <translation> 0X</translation>
    </message>
    <message>
        <source>X_Data(A)</source>
        <translation>X_Data(A)</translation>
    </message>
    <message>
        <source>Y_Data(A)</source>
        <translation>Y_Data(A)</translation>
    </message>
    <message>
        <source>Loaded from a file, not yet written to the drive</source>
        <translation>Loaded from a file, not yet written to the drive</translation>
    </message>
    <message>
        <source>Edited, not yet written to the drive</source>
        <translation>Edited, not yet written to the drive</translation>
    </message>
    <message>
        <source>Parameters</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>Parameter</source>
        <translation>Parameter</translation>
    </message>
    <message>
        <source>Export File Name</source>
        <translation>Export File Name</translation>
    </message>
    <message>
        <source>Open parameters file</source>
        <translation>Open parameters file</translation>
    </message>
    <message>
        <source>Upload parameters</source>
        <translation>Upload parameters</translation>
    </message>
    <message>
        <source>Download parameters</source>
        <translation>Download parameters</translation>
    </message>
    <message>
        <source>Save parameters file</source>
        <translation>Save parameters file</translation>
    </message>
    <message>
        <source>Save data file</source>
        <translation>Save data file</translation>
    </message>
    <message numerus="yes">
        <source>%n row(s) wait for a download</source>
        <translation>
            <numerusform>%n row waits for a download</numerusform>
            <numerusform>%n rows wait for a download</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n edited or loaded value(s) are not written to the drive yet.
Replace them with the drive&apos;s values?

Yes: upload and replace them.  Cancel: keep them and do not upload.</source>
        <translation>
            <numerusform>%n edited or loaded value is not written to the drive yet.
Replace it with the drive&apos;s value?

Yes: upload and replace it.  Cancel: keep it and do not upload.</numerusform>
            <numerusform>%n edited or loaded values are not written to the drive yet.
Replace them with the drive&apos;s values?

Yes: upload and replace them.  Cancel: keep them and do not upload.</numerusform>
        </translation>
    </message>
    <message>
        <source>Upload cancelled: the unwritten values are kept</source>
        <translation>Upload cancelled: the unwritten values are kept</translation>
    </message>
    <message>
        <source>Group </source>
        <translation>Group </translation>
    </message>
    <message>
        <source> upload error!</source>
        <translation> upload error!</translation>
    </message>
    <message>
        <source>NO</source>
        <translation>NO</translation>
    </message>
    <message>
        <source>Upload incomplete: %1 of %2 group(s) could not be read.

</source>
        <translation>Upload incomplete: %1 of %2 group(s) could not be read.

</translation>
    </message>
    <message>
        <source>Write Group is %1 Index is %2 Data is %3 i is %4</source>
        <translation>Writing group %1 index %2 data %3 (%4)</translation>
    </message>
    <message>
        <source>The drive refused %1 row(s) of %2; they keep their unwritten values:

</source>
        <translation>The drive refused %1 row(s) of %2; they keep their unwritten values:

</translation>
    </message>
    <message>
        <source>Wait until the upload or download ends!</source>
        <translation>Wait until the upload or download ends!</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Save all para to </source>
        <translation>All parameters saved to </translation>
    </message>
    <message>
        <source>Load %1 para from </source>
        <translation>Loaded %1 parameters from </translation>
    </message>
    <message>
        <source>Can not read parameters file </source>
        <translation>Can not read parameters file </translation>
    </message>
    <message>
        <source>Compare with file…</source>
        <translation>Compare with file…</translation>
    </message>
    <message>
        <source>Closing the program drops them.</source>
        <translation>Closing the program drops them.</translation>
    </message>
    <message>
        <source>Download all changed</source>
        <translation>Download all changed</translation>
    </message>
    <message>
        <source>Wait until the upload or download ends, then edit the row again.</source>
        <translation>Wait until the upload or download ends, then edit the row again.</translation>
    </message>
    <message>
        <source>No row waits for a download</source>
        <translation>No row waits for a download</translation>
    </message>
    <message>
        <source>Writing %1 (%2 of %3)</source>
        <translation>Writing %1 (%2 of %3)</translation>
    </message>
    <message>
        <source>Download of all changed rows: %1 of %2 written and read back</source>
        <translation>Download of all changed rows: %1 of %2 written and read back</translation>
    </message>
    <message numerus="yes">
        <source>, %n refused</source>
        <translation>
            <numerusform>, %n refused</numerusform>
            <numerusform>, %n refused</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>, %n read back different</source>
        <translation>
            <numerusform>, %n reads back different</numerusform>
            <numerusform>, %n read back different</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>, read-back refused %n time(s)</source>
        <translation>
            <numerusform>, read-back refused %n time</numerusform>
            <numerusform>, read-back refused %n times</numerusform>
        </translation>
    </message>
    <message>
        <source>Unwritten rows</source>
        <translation>Unwritten rows</translation>
    </message>
    <message numerus="yes">
        <source>%n row(s) are edited or loaded but not written to the drive.</source>
        <translation>
            <numerusform>%n row is edited or loaded but not written to the drive.</numerusform>
            <numerusform>%n rows are edited or loaded but not written to the drive.</numerusform>
        </translation>
    </message>
    <message>
        <source>Save: keep them in a data file first.  Discard: drop them.  Cancel: go back.</source>
        <translation>Save: keep them in a data file first.  Discard: drop them.  Cancel: go back.</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>%1 already exists.
Replace it?</source>
        <translation>%1 already exists.
Replace it?</translation>
    </message>
    <message>
        <source>Can not save %1:
%2</source>
        <translation>Can not save %1:
%2</translation>
    </message>
    <message>
        <source>Text files (*.txt)</source>
        <translation>Text files (*.txt)</translation>
    </message>
    <message>
        <source>Upload parameters first, or open a parameters file</source>
        <translation>Upload parameters first, or open a parameters file</translation>
    </message>
    <message>
        <source>Parameters are not reachable over the keypad bus</source>
        <translation>Parameters are not reachable over the keypad bus</translation>
    </message>
    <message>
        <source>Connect Error!</source>
        <translation>Connect Error!</translation>
    </message>
    <message>
        <source>Refused by the drive:</source>
        <translation>Refused by the drive:</translation>
    </message>
    <message>
        <source>Read back with another value:</source>
        <translation>Read back with another value:</translation>
    </message>
    <message>
        <source>Download interrupted: %1 of %2 row(s) written</source>
        <translation>Download interrupted: %1 of %2 row(s) written</translation>
    </message>
    <message>
        <source>; not written: %1</source>
        <translation>; not written: %1</translation>
    </message>
    <message>
        <source>; refused: %1</source>
        <translation>; refused: %1</translation>
    </message>
    <message>
        <source>%1 reads back %2, not %3</source>
        <translation>%1 reads back %2, not %3</translation>
    </message>
    <message>
        <source>%1 refused: %2</source>
        <translation>%1 refused: %2</translation>
    </message>
    <message>
        <source>%1: %2 refused: %3</source>
        <translation>%1: %2 refused: %3</translation>
    </message>
    <message>
        <source>%1: not in the catalogue</source>
        <translation>%1: not in the catalogue</translation>
    </message>
    <message>
        <source>Upload OK</source>
        <translation>Upload OK</translation>
    </message>
    <message>
        <source>Upload incomplete, not read: %1</source>
        <translation>Upload incomplete, not read: %1</translation>
    </message>
    <message>
        <source>Download OK</source>
        <translation>Download OK</translation>
    </message>
    <message>
        <source>Download finished, the drive refused %1 row(s): %2</source>
        <translation>Download finished, the drive refused %1 row(s): %2</translation>
    </message>
    <message>
        <source>, %1 row(s) never read were not written</source>
        <translation>, %1 row(s) never read were not written</translation>
    </message>
    <message>
        <source> (read-back refused %1 time(s))</source>
        <translation> (read-back refused %1 time(s))</translation>
    </message>
    <message>
        <source>Watched: read from the drive twice a second</source>
        <translation>Watched: read from the drive twice a second</translation>
    </message>
    <message>
        <source>The drive holds %1</source>
        <translation>The drive holds %1</translation>
    </message>
    <message>
        <source>Watch</source>
        <translation>Watch</translation>
    </message>
    <message>
        <source>Stop watching</source>
        <translation>Stop watching</translation>
    </message>
    <message>
        <source>The series and the drive whose values the window shows</source>
        <translation>The series and the drive whose values the window shows</translation>
    </message>
    <message>
        <source>Every row is unread: upload to read the values of %1</source>
        <translation>Every row is unread: upload to read the values of %1</translation>
    </message>
    <message>
        <source>no series</source>
        <translation>no series</translation>
    </message>
    <message>
        <source>no drive</source>
        <translation>no drive</translation>
    </message>
    <message>
        <source>%1 is read-only: the drive only shows it</source>
        <translation>%1 is read-only: the drive only shows it</translation>
    </message>
    <message>
        <source>Loading the series %1 drops them.</source>
        <translation>Loading the series %1 drops them.</translation>
    </message>
    <message>
        <source>Another drive (%1) drops them.</source>
        <translation>Another drive (%1) drops them.</translation>
    </message>
    <message>
        <source>No drive series is loaded: choose one in Settings and press OK, then open the file again.</source>
        <translation>No drive series is loaded: choose one in Settings and press OK, then open the file again.</translation>
    </message>
    <message>
        <source>, %1 read-only row(s) not written</source>
        <translation>, %1 read-only row(s) not written</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Settting</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Monitoring</source>
        <translation>Monitoring</translation>
    </message>
    <message>
        <source>Parameters</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source> Scope </source>
        <translation> Scope </translation>
    </message>
    <message>
        <source> Help </source>
        <translation> Help </translation>
    </message>
    <message>
        <source>&amp;Window</source>
        <translation>&amp;Window</translation>
    </message>
    <message>
        <source>&amp;Table Download</source>
        <translation>&amp;Table Download</translation>
    </message>
    <message>
        <source>Communication &amp;Monitor</source>
        <translation>Communication &amp;Monitor</translation>
    </message>
</context>
<context>
    <name>Notice</name>
    <message numerus="yes">
        <source>… and %n more line(s): see &quot;Show Details...&quot;</source>
        <translation>
            <numerusform>… and %n more line: see &quot;Show Details...&quot;</numerusform>
            <numerusform>… and %n more lines: see &quot;Show Details...&quot;</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ParaCompare</name>
    <message>
        <source>Compare with file</source>
        <translation>Compare with file</translation>
    </message>
    <message>
        <source>Differences only</source>
        <translation>Differences only</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Drive</source>
        <translation>Drive</translation>
    </message>
    <message>
        <source>File</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>Units</source>
        <translation>Units</translation>
    </message>
    <message>
        <source>Difference</source>
        <translation>Difference</translation>
    </message>
    <message>
        <source>Take the file&apos;s values</source>
        <translation>Take the file&apos;s values</translation>
    </message>
    <message>
        <source>They become loaded, not yet written values of the parameter window; &quot;Download parameters&quot; writes them to the drive.</source>
        <translation>They become loaded, not yet written values of the parameter window; &quot;Download parameters&quot; writes them to the drive.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>differs</source>
        <translation>differs</translation>
    </message>
    <message>
        <source>not read from the drive</source>
        <translation>not read from the drive</translation>
    </message>
    <message>
        <source>not in the file</source>
        <translation>not in the file</translation>
    </message>
    <message>
        <source>not in this series</source>
        <translation>not in this series</translation>
    </message>
    <message>
        <source>%1: %2 parameters, %3 the same, %4 differ, %5 not read from the drive, %6 not in the file, %7 in the file but not in this series</source>
        <translation>%1: %2 parameters, %3 the same, %4 differ, %5 not read from the drive, %6 not in the file, %7 in the file but not in this series</translation>
    </message>
    <message>
        <source>Wait until the upload or download ends!</source>
        <translation>Wait until the upload or download ends!</translation>
    </message>
    <message>
        <source>%1 value(s) taken; %2 row(s) wait for a download</source>
        <translation>%1 value(s) taken; %2 row(s) wait for a download</translation>
    </message>
    <message>
        <source>Parameter</source>
        <translation>Parameter</translation>
    </message>
    <message>
        <source>, %1 read-only not compared</source>
        <translation>, %1 read-only not compared</translation>
    </message>
</context>
<context>
    <name>PlotWin</name>
    <message>
        <source>KT Scope</source>
        <translation>KT Scope</translation>
    </message>
    <message>
        <source>Time(seconds)</source>
        <translation>Time(seconds)</translation>
    </message>
    <message>
        <source>Load</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Export CSV</source>
        <translation>Export CSV</translation>
    </message>
    <message>
        <source>Drag</source>
        <translation>Drag</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>Measure</source>
        <translation>Measure</translation>
    </message>
    <message>
        <source>Setting</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Set Sampling Time Error</source>
        <translation>Set Sampling Time Error</translation>
    </message>
    <message>
        <source>Cursor Pos: Press left mouse button in plot region</source>
        <translation>Cursor Pos: Press left mouse button in plot region</translation>
    </message>
    <message>
        <source>Please stop scope</source>
        <translation>Please stop the scope first</translation>
    </message>
    <message>
        <source>Open </source>
        <translation>Open </translation>
    </message>
    <message>
        <source> Error</source>
        <translation> failed</translation>
    </message>
    <message>
        <source> Error: </source>
        <translation> failed: </translation>
    </message>
    <message>
        <source>Not loaded: </source>
        <translation>Not loaded: </translation>
    </message>
    <message>
        <source>Can not export %1: choose PDF, SVG or an image format</source>
        <translation>Can not export %1: choose PDF, SVG or an image format</translation>
    </message>
    <message>
        <source>Export to %1 failed</source>
        <translation>Export to %1 failed</translation>
    </message>
    <message>
        <source>Write </source>
        <translation>Write </translation>
    </message>
    <message>
        <source>Rows per second achieved; samples lost (periods without a row); gaps (more than two periods without a row, drawn as gaps)</source>
        <translation>Rows per second achieved; samples lost (periods without a row); gaps (more than two periods without a row, drawn as gaps)</translation>
    </message>
    <message>
        <source>Hold</source>
        <translation>Hold</translation>
    </message>
    <message>
        <source>Keep the view still; recording goes on</source>
        <translation>Keep the view still; recording goes on</translation>
    </message>
    <message>
        <source>Scope recording</source>
        <translation>Scope recording</translation>
    </message>
    <message>
        <source>%1 s, %2 rows</source>
        <translation>%1 s, %2 rows</translation>
    </message>
    <message>
        <source>period %1 ms</source>
        <translation>period %1 ms</translation>
    </message>
    <message>
        <source>% of each channel&apos;s range</source>
        <translation>% of each channel&apos;s range</translation>
    </message>
    <message>
        <source>Scope</source>
        <translation>Scope</translation>
    </message>
    <message>
        <source>The recording of %1 rows is not saved; a new run replaces it. Save it first?</source>
        <translation>The recording of %1 rows is not saved; a new run replaces it. Save it first?</translation>
    </message>
    <message>
        <source>The scope samples over Modbus-RTU or the keypad bus; the link in use is CAN.</source>
        <translation>The scope samples over Modbus-RTU or the keypad bus; the link in use is CAN.</translation>
    </message>
    <message>
        <source>The scope cannot start: %1.</source>
        <translation>The scope cannot start: %1.</translation>
    </message>
    <message>
        <source>Period %1 ms</source>
        <translation>Period %1 ms</translation>
    </message>
    <message>
        <source> (the line carries no faster; %1 ms was asked)</source>
        <translation> (the line carries no faster; %1 ms was asked)</translation>
    </message>
    <message>
        <source> · %1 rows/s · %2 lost · %3 gaps</source>
        <translation> · %1 rows/s · %2 lost · %3 gaps</translation>
    </message>
    <message>
        <source> (longest %1 s)</source>
        <translation> (longest %1 s)</translation>
    </message>
    <message>
        <source>%1 rows/s</source>
        <translation>%1 rows/s</translation>
    </message>
    <message>
        <source>Link lost: %1. Sampling goes on by itself when the drive answers.</source>
        <translation>Link lost: %1. Sampling goes on by itself when the drive answers.</translation>
    </message>
    <message>
        <source>The link changed (%1): the scope run was stopped; what it recorded is kept.</source>
        <translation>The link changed (%1): the scope run was stopped; what it recorded is kept.</translation>
    </message>
    <message>
        <source>Still loading %1; %2 was not loaded</source>
        <translation>Still loading %1; %2 was not loaded</translation>
    </message>
    <message>
        <source>Still busy with %1</source>
        <translation>Still busy with %1</translation>
    </message>
    <message>
        <source>Loading</source>
        <translation>Loading</translation>
    </message>
    <message>
        <source>Saving</source>
        <translation>Saving</translation>
    </message>
    <message>
        <source>Writing</source>
        <translation>Writing</translation>
    </message>
    <message>
        <source>Nothing to save: the scope holds no recording.</source>
        <translation>Nothing to save: the scope holds no recording.</translation>
    </message>
    <message>
        <source>%1 is not a scope data file: %2</source>
        <translation>%1 is not a scope data file: %2</translation>
    </message>
    <message>
        <source>no line of %1 holds five numbers</source>
        <translation>no line of %1 holds five numbers</translation>
    </message>
    <message>
        <source>%1 holds no samples</source>
        <translation>%1 holds no samples</translation>
    </message>
    <message>
        <source>Loaded %1 samples from %2</source>
        <translation>Loaded %1 samples from %2</translation>
    </message>
    <message>
        <source>%1 lines with fewer than five numbers were skipped (the first is line %2)</source>
        <translation>%1 lines with fewer than five numbers were skipped (the first is line %2)</translation>
    </message>
    <message>
        <source>%1 fields that are not numbers read as 0</source>
        <translation>%1 fields that are not numbers read as 0</translation>
    </message>
    <message>
        <source>%1 lines with a value that is not a finite number (nan, inf) were skipped (the first is line %2)</source>
        <translation>%1 lines with a value that is not a finite number (nan, inf) were skipped (the first is line %2)</translation>
    </message>
    <message>
        <source>the time goes back at line %1 (from %2 s to %3 s), so the curves join rows out of time order</source>
        <translation>the time goes back at line %1 (from %2 s to %3 s), so the curves join rows out of time order</translation>
    </message>
    <message>
        <source>every time is negative (%1 s to %2 s)</source>
        <translation>every time is negative (%1 s to %2 s)</translation>
    </message>
    <message>
        <source>Loaded %1 samples from %2; </source>
        <translation>Loaded %1 samples from %2; </translation>
    </message>
    <message>
        <source>Nothing to export: the scope holds no recording.</source>
        <translation>Nothing to export: the scope holds no recording.</translation>
    </message>
    <message>
        <source>Measure: left button places cursor A, then B</source>
        <translation>Measure: left button places cursor A, then B</translation>
    </message>
    <message>
        <source> (nearest sample %1 s away)</source>
        <translation> (nearest sample %1 s away)</translation>
    </message>
    <message>
        <source>Load Scope File</source>
        <translation>Load Scope File</translation>
    </message>
    <message>
        <source>START</source>
        <translation>START</translation>
    </message>
    <message>
        <source>STOP </source>
        <translation>STOP </translation>
    </message>
    <message>
        <source>File: %1 rows</source>
        <translation>File: %1 rows</translation>
    </message>
    <message>
        <source> · %1 rows/s</source>
        <translation> · %1 rows/s</translation>
    </message>
    <message>
        <source> · period %1 ms · %2 gaps</source>
        <translation> · period %1 ms · %2 gaps</translation>
    </message>
    <message>
        <source>Newest %1 s</source>
        <translation>Newest %1 s</translation>
    </message>
    <message>
        <source>The scope is recording (%1 rows so far, not saved); closing the program ends the run. Save the recording first?</source>
        <translation>The scope is recording (%1 rows so far, not saved); closing the program ends the run. Save the recording first?</translation>
    </message>
    <message>
        <source>The recording of %1 rows is not saved; closing the program drops it. Save it first?</source>
        <translation>The recording of %1 rows is not saved; closing the program drops it. Save it first?</translation>
    </message>
    <message>
        <source> · %1 gaps</source>
        <translation> · %1 gaps</translation>
    </message>
</context>
<context>
    <name>ScopeLeftCtrlPanel</name>
    <message>
        <source>Simulation model</source>
        <translation>Simulation model</translation>
    </message>
    <message>
        <source>Time/DIV</source>
        <translation>Time/DIV</translation>
    </message>
    <message>
        <source>Seconds/DIV</source>
        <translation>Seconds/DIV</translation>
    </message>
    <message>
        <source>Sampling Rate</source>
        <translation>Sampling Rate</translation>
    </message>
    <message>
        <source>ms</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>YMax:</source>
        <translation>YMax:</translation>
    </message>
    <message>
        <source>YMin:</source>
        <translation>YMin:</translation>
    </message>
    <message>
        <source>Autoscale</source>
        <translation>Autoscale</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>One axis</source>
        <translation>One axis</translation>
    </message>
    <message>
        <source>Own scale</source>
        <translation>Own scale</translation>
    </message>
    <message>
        <source>Own band</source>
        <translation>Own band</translation>
    </message>
    <message>
        <source>One axis: every channel on YMax..YMin.  Own scale: each channel fills the height with its own range.  Own band: each channel in a band of its own.  The legend gives each channel&apos;s range.</source>
        <translation>One axis: every channel on YMax..YMin.  Own scale: each channel fills the height with its own range.  Own band: each channel in a band of its own.  The legend gives each channel&apos;s range.</translation>
    </message>
    <message>
        <source>Fit the value axis to what the view shows now</source>
        <translation>Fit the value axis to what the view shows now</translation>
    </message>
    <message>
        <source>Fit the value axis on every refresh</source>
        <translation>Fit the value axis on every refresh</translation>
    </message>
</context>
<context>
    <name>ScopeRightCtrlPanel</name>
    <message>
        <source>Enabled</source>
        <translation>Enabled</translation>
    </message>
    <message>
        <source>Parameter:</source>
        <translation>Parameter:</translation>
    </message>
    <message>
        <source>  Offset</source>
        <translation>  Offset</translation>
    </message>
    <message>
        <source>  Scaling</source>
        <translation>  Scaling</translation>
    </message>
    <message>
        <source>CH%1 : Not Configured</source>
        <translation>CH%1 : Not Configured</translation>
    </message>
    <message>
        <source>  </source>
        <translation>  </translation>
    </message>
    <message>
        <source>NO</source>
        <translation>NO</translation>
    </message>
    <message>
        <source>请选择变频器系列</source>
        <translation>Please choose a drive series</translation>
    </message>
</context>
<context>
    <name>SysCfg</name>
    <message>
        <source>Setting</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>变频器系列:  </source>
        <translation>Drive series:  </translation>
    </message>
    <message>
        <source>通讯协议：</source>
        <translation>Protocol:</translation>
    </message>
    <message>
        <source>Modbus-RTU</source>
        <translation>Modbus-RTU</translation>
    </message>
    <message>
        <source>AutoCAN</source>
        <translation>AutoCAN</translation>
    </message>
    <message>
        <source>KeyBus</source>
        <translation>KeyBus</translation>
    </message>
    <message>
        <source>站点ID:</source>
        <translation>Slave:</translation>
    </message>
    <message>
        <source>通信端口:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>波特率：</source>
        <translation>Baud:</translation>
    </message>
    <message>
        <source>数据格式：</source>
        <translation>Format:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Hz</source>
        <translation>Hz</translation>
    </message>
    <message>
        <source>A</source>
        <translation>A</translation>
    </message>
    <message>
        <source>V</source>
        <translation>V</translation>
    </message>
    <message>
        <source>kWh</source>
        <translation>kWh</translation>
    </message>
    <message>
        <source>%</source>
        <translation>%</translation>
    </message>
    <message>
        <source>NO</source>
        <translation>NO</translation>
    </message>
    <message>
        <source>Can not find SysCfg file!
</source>
        <translation>Can not find the SysCfg file!
</translation>
    </message>
    <message>
        <source>Can not read SysCfg file!
</source>
        <translation>Can not read the SysCfg file!
</translation>
    </message>
    <message>
        <source>
There is no drive series to choose, so OK stays disabled.</source>
        <translation>
There is no drive series to choose, so OK stays disabled.</translation>
    </message>
    <message>
        <source> is incomplete:
</source>
        <translation> is incomplete:
</translation>
    </message>
    <message>
        <source>
OK stays disabled until a drive series and a port are chosen.</source>
        <translation>
OK stays disabled until a drive series and a port are chosen.</translation>
    </message>
    <message>
        <source>No drive series is chosen.</source>
        <translation>No drive series is chosen.</translation>
    </message>
    <message>
        <source>Setting - loading %1.cfg</source>
        <translation>Settings - loading %1.cfg</translation>
    </message>
    <message>
        <source>ERROR</source>
        <translation>ERROR</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>Advanced</translation>
    </message>
    <message>
        <source>Answer time-out</source>
        <translation>Answer time-out</translation>
    </message>
    <message>
        <source> ms</source>
        <translation> ms</translation>
    </message>
    <message>
        <source>How long the drive may take to answer; never less than the line needs for the request and its answer</source>
        <translation>How long the drive may take to answer; never less than the line needs for the request and its answer</translation>
    </message>
    <message>
        <source>Re-sends</source>
        <translation>Re-sends</translation>
    </message>
    <message>
        <source>How often an unanswered request is sent again before the link reports it</source>
        <translation>How often an unanswered request is sent again before the link reports it</translation>
    </message>
    <message>
        <source>Silence before a request</source>
        <translation>Silence before a request</translation>
    </message>
    <message>
        <source>A pause after the drive&apos;s last answer, for drives and converters that need one</source>
        <translation>A pause after the drive&apos;s last answer, for drives and converters that need one</translation>
    </message>
    <message>
        <source>Host name or address of the drive&apos;s Modbus TCP server or gateway</source>
        <translation>Host name or address of the drive&apos;s Modbus TCP server or gateway</translation>
    </message>
    <message>
        <source>Find drives…</source>
        <translation>Find drives…</translation>
    </message>
    <message>
        <source>Try every station, rate and format on this port and list the drives that answer</source>
        <translation>Try every station, rate and format on this port and list the drives that answer</translation>
    </message>
    <message>
        <source>Host:</source>
        <translation>Host:</translation>
    </message>
    <message>
        <source>TCP port:</source>
        <translation>TCP port:</translation>
    </message>
    <message>
        <source>Find drives</source>
        <translation>Find drives</translation>
    </message>
    <message>
        <source>Choose the port the drives are on first.</source>
        <translation>Choose the port the drives are on first.</translation>
    </message>
    <message>
        <source>interface&apos;s rate</source>
        <translation>interface&apos;s rate</translation>
    </message>
</context>
<context>
    <name>TriggerBar</name>
    <message>
        <source>Trigger</source>
        <translation>Trigger</translation>
    </message>
    <message>
        <source>Trigger </source>
        <translation>Trigger </translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Single</source>
        <translation>Single</translation>
    </message>
    <message>
        <source>Auto: the view scrolls with the newest sample.  Normal: the view shows the latest capture around the trigger.  Single: one capture, then the run stops.</source>
        <translation>Auto: the view scrolls with the newest sample.  Normal: the view shows the latest capture around the trigger.  Single: one capture, then the run stops.</translation>
    </message>
    <message>
        <source> on </source>
        <translation> on </translation>
    </message>
    <message>
        <source>rising</source>
        <translation>rising</translation>
    </message>
    <message>
        <source>falling</source>
        <translation>falling</translation>
    </message>
    <message>
        <source> through </source>
        <translation> through </translation>
    </message>
    <message>
        <source>The level in the channel&apos;s shown unit, after its scale and offset</source>
        <translation>The level in the channel&apos;s shown unit, after its scale and offset</translation>
    </message>
    <message>
        <source>  Pre-trigger </source>
        <translation>  Pre-trigger </translation>
    </message>
    <message>
        <source>The share of the window before the trigger</source>
        <translation>The share of the window before the trigger</translation>
    </message>
    <message>
        <source>CH%1 %2 through %3%4</source>
        <translation>CH%1 %2 through %3%4</translation>
    </message>
    <message>
        <source>Free running</source>
        <translation>Free running</translation>
    </message>
    <message>
        <source>Capture %1 at %2 s; waiting for %3</source>
        <translation>Capture %1 at %2 s; waiting for %3</translation>
    </message>
    <message>
        <source>Waiting for %1</source>
        <translation>Waiting for %1</translation>
    </message>
    <message>
        <source>Triggered at %1 s, capturing</source>
        <translation>Triggered at %1 s, capturing</translation>
    </message>
    <message>
        <source>Held: the capture at %1 s</source>
        <translation>Held: the capture at %1 s</translation>
    </message>
    <message>
        <source> (view held)</source>
        <translation> (view held)</translation>
    </message>
</context>
<context>
    <name>WorkDir</name>
    <message>
        <source>Working directory for the example</source>
        <translation>Working directory for the example</translation>
    </message>
    <message>
        <source>Can not make the directory %1</source>
        <translation>Can not make the directory %1</translation>
    </message>
    <message>
        <source>Can not copy %1 to %2: %3</source>
        <translation>Can not copy %1 to %2: %3</translation>
    </message>
    <message>
        <source>it does not exist</source>
        <translation>it does not exist</translation>
    </message>
    <message>
        <source>it is not a directory</source>
        <translation>it is not a directory</translation>
    </message>
    <message>
        <source>it can not be entered</source>
        <translation>it can not be entered</translation>
    </message>
    <message>
        <source>Can not work in %1: %2.</source>
        <translation>Can not work in %1: %2.</translation>
    </message>
    <message>
        <source>There is no SysCfg.cfg in %1, so there are no drive series or ports to offer.

Make a working directory from the installed example?</source>
        <translation>There is no SysCfg.cfg in %1, so there are no drive series or ports to offer.

Make a working directory from the installed example?</translation>
    </message>
</context>
<context>
    <name>basefun</name>
    <message>
        <source>
The program carries on without its run log and tries again with every new line.</source>
        <translation>
The program carries on without its run log and tries again with every new line.</translation>
    </message>
    <message>
        <source>The run log cannot be written in the folder %1.
%2: %3</source>
        <translation>The run log cannot be written in the folder %1.
%2: %3</translation>
    </message>
    <message>
        <source>a folder of that name is in the way</source>
        <translation>a folder of that name is in the way</translation>
    </message>
    <message>
        <source>Run log</source>
        <translation>Run log</translation>
    </message>
</context>
<context>
    <name>canthread</name>
    <message>
        <source>Open ZLG CAN OK!</source>
        <translation>Open ZLG CAN OK!</translation>
    </message>
    <message>
        <source>Init CAN OK!</source>
        <translation>Init CAN OK!</translation>
    </message>
</context>
<context>
    <name>framedecode</name>
    <message>
        <source>read</source>
        <translation>read</translation>
    </message>
    <message>
        <source>write</source>
        <translation>write</translation>
    </message>
    <message>
        <source>scope sample</source>
        <translation>scope sample</translation>
    </message>
    <message>
        <source>function </source>
        <translation>function </translation>
    </message>
    <message>
        <source>%1: %2 bytes, expected %3</source>
        <translation>%1: %2 bytes, expected %3</translation>
    </message>
    <message>
        <source>station %1 </source>
        <translation>station %1 </translation>
    </message>
    <message>
        <source>read request</source>
        <translation>read request</translation>
    </message>
    <message>
        <source>read %1 registers at %2</source>
        <translation>read %1 registers at %2</translation>
    </message>
    <message>
        <source>write request</source>
        <translation>write request</translation>
    </message>
    <message>
        <source>write request of %1 registers</source>
        <translation>write request of %1 registers</translation>
    </message>
    <message>
        <source>write %1 registers at %2: %3</source>
        <translation>write %1 registers at %2: %3</translation>
    </message>
    <message>
        <source>scope request</source>
        <translation>scope request</translation>
    </message>
    <message>
        <source>scope request of %1 channels</source>
        <translation>scope request of %1 channels</translation>
    </message>
    <message>
        <source>scope sample #%1, %2 channels %3</source>
        <translation>scope sample #%1, %2 channels %3</translation>
    </message>
    <message>
        <source>, %1 data bytes</source>
        <translation>, %1 data bytes</translation>
    </message>
    <message>
        <source>exception reply</source>
        <translation>exception reply</translation>
    </message>
    <message>
        <source>refused %1: %2</source>
        <translation>refused %1: %2</translation>
    </message>
    <message>
        <source>read reply: odd byte count %1</source>
        <translation>read reply: odd byte count %1</translation>
    </message>
    <message>
        <source>read reply</source>
        <translation>read reply</translation>
    </message>
    <message>
        <source>read reply, %1 registers: %2</source>
        <translation>read reply, %1 registers: %2</translation>
    </message>
    <message>
        <source>write reply</source>
        <translation>write reply</translation>
    </message>
    <message>
        <source>wrote %1 registers at %2</source>
        <translation>wrote %1 registers at %2</translation>
    </message>
    <message>
        <source>scope reply</source>
        <translation>scope reply</translation>
    </message>
    <message>
        <source>scope reply #%1, %2 values: %3</source>
        <translation>scope reply #%1, %2 values: %3</translation>
    </message>
    <message>
        <source> reply, %1 data bytes</source>
        <translation> reply, %1 data bytes</translation>
    </message>
    <message>
        <source>broken: %1 bytes, too short for a frame</source>
        <translation>broken: %1 bytes, too short for a frame</translation>
    </message>
    <message>
        <source>CRC error: frame carries %1, its bytes give %2 (station %3, %4)</source>
        <translation>CRC error: frame carries %1, its bytes give %2 (station %3, %4)</translation>
    </message>
    <message>
        <source>broken: %1 bytes, a display frame is %2 starting 88 0B</source>
        <translation>broken: %1 bytes, a display frame is %2 starting 88 0B</translation>
    </message>
    <message>
        <source>checksum error: frame carries %1, its bytes give %2</source>
        <translation>checksum error: frame carries %1, its bytes give %2</translation>
    </message>
    <message>
        <source>display %1</source>
        <translation>display %1</translation>
    </message>
    <message>
        <source> std </source>
        <translation> std </translation>
    </message>
    <message>
        <source>broken: %1 data bytes for a %2</source>
        <translation>broken: %1 data bytes for a %2</translation>
    </message>
    <message>
        <source>read %1</source>
        <translation>read %1</translation>
    </message>
    <message>
        <source>write %1 = %2</source>
        <translation>write %1 = %2</translation>
    </message>
    <message>
        <source>read reply %1 = %2</source>
        <translation>read reply %1 = %2</translation>
    </message>
    <message>
        <source>error report</source>
        <translation>error report</translation>
    </message>
    <message>
        <source>error report, code %1</source>
        <translation>error report, code %1</translation>
    </message>
    <message>
        <source>write acknowledgement</source>
        <translation>write acknowledgement</translation>
    </message>
    <message>
        <source>write acknowledged %1</source>
        <translation>write acknowledged %1</translation>
    </message>
    <message>
        <source>%1 data bytes, not the drive&apos;s protocol</source>
        <translation>%1 data bytes, not the drive&apos;s protocol</translation>
    </message>
    <message>
        <source> (cut at %1 bytes)</source>
        <translation> (cut at %1 bytes)</translation>
    </message>
    <message>
        <source>display shows no number</source>
        <translation>display shows no number</translation>
    </message>
    <message>
        <source>broken: %1 bytes, too short for an ADU</source>
        <translation>broken: %1 bytes, too short for an ADU</translation>
    </message>
    <message>
        <source>transaction %1, </source>
        <translation>transaction %1, </translation>
    </message>
    <message>
        <source>not Modbus: protocol identifier %1</source>
        <translation>not Modbus: protocol identifier %1</translation>
    </message>
    <message>
        <source>broken: its header counts %1 bytes, it carries %2</source>
        <translation>broken: its header counts %1 bytes, it carries %2</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>The language of the texts: en or zh_CN (without it, the system&apos;s).</source>
        <translation>The language of the texts: en or zh_CN (without it, the system&apos;s).</translation>
    </message>
    <message>
        <source>Commissioning and diagnostics of variable-frequency motor drives.</source>
        <translation>Commissioning and diagnostics of variable-frequency motor drives.</translation>
    </message>
    <message>
        <source>The working directory: SysCfg.cfg, the series catalogues, TableData.txt and the run log SysRecord.txt. Without one, the current directory.</source>
        <translation>The working directory: SysCfg.cfg, the series catalogues, TableData.txt and the run log SysRecord.txt. Without one, the current directory.</translation>
    </message>
    <message>
        <source>Unknown language %1: en or zh_CN.</source>
        <translation>Unknown language %1: en or zh_CN.</translation>
    </message>
</context>
<context>
    <name>modbus</name>
    <message>
        <source>exception</source>
        <translation>exception</translation>
    </message>
    <message>
        <source>illegal function</source>
        <translation>illegal function</translation>
    </message>
    <message>
        <source>illegal data address</source>
        <translation>illegal data address</translation>
    </message>
    <message>
        <source>illegal data value</source>
        <translation>illegal data value</translation>
    </message>
    <message>
        <source>device failure</source>
        <translation>device failure</translation>
    </message>
</context>
</TS>
