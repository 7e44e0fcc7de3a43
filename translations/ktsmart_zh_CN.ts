<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AboutDialog</name>
    <message>
        <source>Dialog</source>
        <translation>关于 Kt Smart</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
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
        <translation>变频器调试与诊断工具：
参数、四通道示波器和 X/Y 表，
通过 Modbus-RTU、KeyBus 或 CAN。
每一步都记录在 SysRecord.txt 中。</translation>
    </message>
</context>
<context>
    <name>CDownTable</name>
    <message>
        <source>Table Download</source>
        <translation>表格下载</translation>
    </message>
    <message>
        <source>Download Data</source>
        <translation>下载数据</translation>
    </message>
    <message>
        <source>Data Cfg</source>
        <translation>编辑数据</translation>
    </message>
    <message>
        <source>Load Data Cfg</source>
        <translation>载入数据</translation>
    </message>
    <message>
        <source>NO</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Can not find TableData.txt!
</source>
        <translation>找不到 TableData.txt！
</translation>
    </message>
    <message>
        <source>Can not read TableData.txt!
</source>
        <translation>无法读取 TableData.txt！
</translation>
    </message>
    <message>
        <source>
TableData.txt is not taken; the table stays as it was.</source>
        <translation>
未采用 TableData.txt；表格保持不变。</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source> Nothing was sent.</source>
        <translation> 未发送任何数据。</translation>
    </message>
    <message>
        <source>通讯协议错误</source>
        <translation>通讯协议错误</translation>
    </message>
    <message>
        <source>ERROR</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Connect fail</source>
        <translation>连接失败</translation>
    </message>
    <message>
        <source>Response Error</source>
        <translation>应答错误</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>Download OK</source>
        <translation>下载成功</translation>
    </message>
    <message>
        <source>%1 item %2 &quot;%3&quot; %4.</source>
        <translation>%1 第 %2 项“%3”%4。</translation>
    </message>
    <message>
        <source>is not a number</source>
        <translation>不是数字</translation>
    </message>
    <message>
        <source>has a step finer than 0.1</source>
        <translation>精度细于 0.1</translation>
    </message>
    <message>
        <source>is beyond the drive&apos;s 32-bit range</source>
        <translation>超出变频器的 32 位范围</translation>
    </message>
    <message>
        <source>Row %1: %2 value &quot;%3&quot; %4.</source>
        <translation>第 %1 行：%2 值“%3”%4。</translation>
    </message>
</context>
<context>
    <name>CParameter</name>
    <message>
        <source>MainWindow</source>
        <translation>选择参数</translation>
    </message>
    <message>
        <source>Invert parameter</source>
        <translation>选择参数</translation>
    </message>
    <message>
        <source>Parameter</source>
        <translation>参数</translation>
    </message>
</context>
<context>
    <name>Catalogue</name>
    <message>
        <source>Can not find file </source>
        <translation>找不到文件 </translation>
    </message>
    <message>
        <source> file is error!
</source>
        <translation> 文件有错误！
</translation>
    </message>
    <message>
        <source> file is error!</source>
        <translation> 文件有错误！</translation>
    </message>
    <message>
        <source>line %1: %2</source>
        <translation>第 %1 行：%2</translation>
    </message>
</context>
<context>
    <name>ComDis</name>
    <message>
        <source>Connection failed</source>
        <translation>连接失败</translation>
    </message>
    <message>
        <source>Could not open the CAN adapter!</source>
        <translation>无法打开 CAN 适配器！</translation>
    </message>
    <message>
        <source>not connected</source>
        <translation>未连接</translation>
    </message>
    <message>
        <source>connected</source>
        <translation>已连接</translation>
    </message>
    <message>
        <source>no answer</source>
        <translation>无应答</translation>
    </message>
    <message>
        <source>port error</source>
        <translation>端口错误</translation>
    </message>
    <message>
        <source>port open, waiting for station %1</source>
        <translation>端口已打开，等待站号 %1</translation>
    </message>
    <message>
        <source>, station %1</source>
        <translation>，站点 %1</translation>
    </message>
    <message>
        <source>protocol %1</source>
        <translation>协议 %1</translation>
    </message>
    <message>
        <source>station %1</source>
        <translation>站号 %1  {1?}</translation>
    </message>
    <message>
        <source>unit %1</source>
        <translation>单元 %1</translation>
    </message>
</context>
<context>
    <name>ComMonitor</name>
    <message>
        <source>Communication Monitor</source>
        <translation>通讯监视</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>暂停</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
    <message>
        <source>Save…</source>
        <translation>保存…</translation>
    </message>
    <message>
        <source>Save traffic</source>
        <translation>保存通讯记录</translation>
    </message>
    <message>
        <source>Text files (*.txt);;All files (*)</source>
        <translation>文本文件 (*.txt);;所有文件 (*)</translation>
    </message>
    <message>
        <source>%1 frames (the last %2 are kept)</source>
        <translation>%1 帧（保留最近 %2 帧）</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>已暂停</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>继续</translation>
    </message>
    <message>
        <source>Could not save %1:
%2</source>
        <translation>无法保存 %1：
%2</translation>
    </message>
    <message>
        <source>Requests</source>
        <translation>请求</translation>
    </message>
    <message>
        <source>Replies</source>
        <translation>应答</translation>
    </message>
    <message>
        <source>Time-outs</source>
        <translation>超时</translation>
    </message>
    <message>
        <source>CRC errors</source>
        <translation>校验错误</translation>
    </message>
    <message>
        <source>Exceptions</source>
        <translation>异常应答</translation>
    </message>
    <message>
        <source>Re-sends</source>
        <translation>重发</translation>
    </message>
    <message>
        <source>Other station dropped</source>
        <translation>丢弃的其他站帧</translation>
    </message>
    <message>
        <source>New requests written to the line (re-sends not included)</source>
        <translation>写到线路上的新请求（不含重发）</translation>
    </message>
    <message>
        <source>Complete answers from the addressed station with a good CRC, refusals included</source>
        <translation>所访问站点发回的完整且校验正确的应答（含拒绝）</translation>
    </message>
    <message>
        <source>Requests that got no complete answer in time</source>
        <translation>未按时得到完整应答的请求</translation>
    </message>
    <message>
        <source>Answers whose CRC or checksum was wrong</source>
        <translation>校验码错误的应答</translation>
    </message>
    <message>
        <source>Answers in which the drive refused the request (Modbus exception, CAN error report)</source>
        <translation>变频器拒绝请求的应答（Modbus 异常、CAN 错误报告）</translation>
    </message>
    <message>
        <source>Requests written again after a time-out or a CRC error</source>
        <translation>超时或校验错误后重发的请求</translation>
    </message>
    <message>
        <source>Valid frames from another station on the line, dropped while waiting for ours</source>
        <translation>等待本站应答时丢弃的其他站点的有效帧</translation>
    </message>
    <message>
        <source>Late answers dropped</source>
        <translation>丢弃的迟到应答</translation>
    </message>
    <message>
        <source>Stray bytes dropped</source>
        <translation>丢弃的杂散字节</translation>
    </message>
    <message>
        <source>Answers that came after their time-out or answer an earlier request, dropped so that no value lands in the wrong place</source>
        <translation>超时后到达或应答较早请求的应答已丢弃，以免数值落到错误位置</translation>
    </message>
    <message>
        <source>Bytes skipped before an answer</source>
        <translation>应答前跳过的字节</translation>
    </message>
    <message>
        <source>Bytes before an answer that cannot begin it (line noise at turn-around, the rest of a late answer), skipped to find the answer&apos;s start</source>
        <translation>应答前不能作为应答开头的字节（换向时的线路噪声、迟到应答的残余），为找到应答开头而跳过</translation>
    </message>
    <message>
        <source>Bytes that arrived while no request waited for them (late answers, noise), dropped</source>
        <translation>无请求等待时到达的字节（迟到应答、噪声）已丢弃</translation>
    </message>
</context>
<context>
    <name>ComThread</name>
    <message>
        <source>Could not connect serial port!</source>
        <translation>无法连接串口！</translation>
    </message>
    <message>
        <source>Connection failed</source>
        <translation>连接失败</translation>
    </message>
    <message>
        <source>Could not connect to the Modbus TCP server!</source>
        <translation>无法连接 Modbus TCP 服务器！</translation>
    </message>
</context>
<context>
    <name>FindDrives</name>
    <message>
        <source>Find drives on %1</source>
        <translation>在 %1 上查找变频器</translation>
    </message>
    <message>
        <source>Rates:</source>
        <translation>波特率：</translation>
    </message>
    <message>
        <source>Formats:</source>
        <translation>数据格式：</translation>
    </message>
    <message>
        <source>Stations:</source>
        <translation>站点：</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>开始</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Use this drive</source>
        <translation>使用此变频器</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Stations: A-B within 1-247</source>
        <translation>站点：A-B，范围 1-247</translation>
    </message>
    <message>
        <source>About %1 s</source>
        <translation>约 %1 秒</translation>
    </message>
    <message>
        <source>station %1 at %2 %3</source>
        <translation>站点 %1，%2 %3</translation>
    </message>
    <message numerus="yes">
        <source>Cancelled: %n drive(s) found</source>
        <translation>
            <numerusform>已取消：找到 %n 台变频器</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Done: %n drive(s) found</source>
        <translation>
            <numerusform>完成：找到 %n 台变频器</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>FrameTableModel</name>
    <message>
        <source>Time (ms)</source>
        <translation>时间 (ms)</translation>
    </message>
    <message>
        <source>Link</source>
        <translation>连接</translation>
    </message>
    <message>
        <source>Dir</source>
        <translation>方向</translation>
    </message>
    <message>
        <source>Bytes</source>
        <translation>字节</translation>
    </message>
    <message>
        <source>Decoded</source>
        <translation>解析</translation>
    </message>
</context>
<context>
    <name>InputPara</name>
    <message>
        <source>Dialog</source>
        <translation>修改参数</translation>
    </message>
    <message>
        <source>个位：</source>
        <translation>个位：</translation>
    </message>
    <message>
        <source>0：电机1无PG矢量控制</source>
        <translation>0：电机1无PG矢量控制</translation>
    </message>
    <message>
        <source>1：电机1带PG矢量控制</source>
        <translation>1：电机1带PG矢量控制</translation>
    </message>
    <message>
        <source>2：电机1无PG VF控制</source>
        <translation>2：电机1无PG VF控制</translation>
    </message>
    <message>
        <source>3：电机1带PG VF控制</source>
        <translation>3：电机1带PG VF控制</translation>
    </message>
    <message>
        <source>十位：</source>
        <translation>十位：</translation>
    </message>
    <message>
        <source>0：电机1异步电机</source>
        <translation>0：电机1异步电机</translation>
    </message>
    <message>
        <source>1：电机1同步电机</source>
        <translation>1：电机1同步电机</translation>
    </message>
    <message>
        <source>百位：</source>
        <translation>百位：</translation>
    </message>
    <message>
        <source>0：电机2无PG矢量控制</source>
        <translation>0：电机2无PG矢量控制</translation>
    </message>
    <message>
        <source>1：电机2带PG矢量控制</source>
        <translation>1：电机2带PG矢量控制</translation>
    </message>
    <message>
        <source>2：电机2无PG VF控制</source>
        <translation>2：电机2无PG VF控制</translation>
    </message>
    <message>
        <source>3：电机2带PG VF控制</source>
        <translation>3：电机2带PG VF控制</translation>
    </message>
    <message>
        <source>千位：</source>
        <translation>千位：</translation>
    </message>
    <message>
        <source>0：电机2异步电机</source>
        <translation>0：电机2异步电机</translation>
    </message>
    <message>
        <source>1：电机2同步电机</source>
        <translation>1：电机2同步电机</translation>
    </message>
    <message>
        <source>Hz</source>
        <translation>Hz</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Parameter：</source>
        <translation>参数：</translation>
    </message>
    <message>
        <source>P02.01:电机与模式选择</source>
        <translation>P02.01:电机与模式选择</translation>
    </message>
    <message>
        <source>Edit Parameter</source>
        <translation>修改参数</translation>
    </message>
    <message>
        <source>02:01</source>
        <translation>02:01</translation>
    </message>
    <message>
        <source>Default:</source>
        <translation>出厂值：</translation>
    </message>
    <message>
        <source>Bit </source>
        <translation>位 </translation>
    </message>
    <message>
        <source>Default: </source>
        <translation>出厂值：</translation>
    </message>
    <message>
        <source>Data define error!!!</source>
        <translation>数据定义错误！！！</translation>
    </message>
    <message>
        <source>Choice:</source>
        <translation>选项：</translation>
    </message>
</context>
<context>
    <name>MDIPara</name>
    <message>
        <source>Description</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>出厂值</translation>
    </message>
    <message>
        <source>Memory</source>
        <translation>当前值</translation>
    </message>
    <message>
        <source>Units</source>
        <translation>单位</translation>
    </message>
    <message>
        <source>Get Input data is</source>
        <translation>输入数据：</translation>
    </message>
    <message>
        <source> Group is </source>
        <translation> 组 </translation>
    </message>
    <message>
        <source> Index is </source>
        <translation> 序号 </translation>
    </message>
    <message>
        <source> Data is </source>
        <translation> 数值 </translation>
    </message>
    <message>
        <source> 0X</source>
        <translation> 0X</translation>
    </message>
    <message>
        <source>X_Data(A)</source>
        <translation>X 数据(A)</translation>
    </message>
    <message>
        <source>Y_Data(A)</source>
        <translation>Y 数据(A)</translation>
    </message>
    <message>
        <source>Loaded from a file, not yet written to the drive</source>
        <translation>从文件载入，尚未写入变频器</translation>
    </message>
    <message>
        <source>Edited, not yet written to the drive</source>
        <translation>已修改，尚未写入变频器</translation>
    </message>
    <message>
        <source>Parameters</source>
        <translation>参数</translation>
    </message>
    <message>
        <source>Parameter</source>
        <translation>参数</translation>
    </message>
    <message>
        <source>Export File Name</source>
        <translation>导出文件名</translation>
    </message>
    <message>
        <source>Open parameters file</source>
        <translation>打开参数文件</translation>
    </message>
    <message>
        <source>Upload parameters</source>
        <translation>上传参数</translation>
    </message>
    <message>
        <source>Download parameters</source>
        <translation>下载参数</translation>
    </message>
    <message>
        <source>Save parameters file</source>
        <translation>保存参数文件</translation>
    </message>
    <message>
        <source>Save data file</source>
        <translation>保存数据文件</translation>
    </message>
    <message numerus="yes">
        <source>%n row(s) wait for a download</source>
        <translation>
            <numerusform>%n 行等待下载</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n edited or loaded value(s) are not written to the drive yet.
Replace them with the drive&apos;s values?

Yes: upload and replace them.  Cancel: keep them and do not upload.</source>
        <translation>
            <numerusform>有 %n 个修改或载入的值尚未写入变频器。
要用变频器中的值替换它们吗？

是：上传并替换。取消：保留它们，不上传。</numerusform>
        </translation>
    </message>
    <message>
        <source>Upload cancelled: the unwritten values are kept</source>
        <translation>已取消上传：保留未写入的值</translation>
    </message>
    <message>
        <source>Group </source>
        <translation>第 </translation>
    </message>
    <message>
        <source> upload error!</source>
        <translation> 组上传出错！</translation>
    </message>
    <message>
        <source>NO</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Upload incomplete: %1 of %2 group(s) could not be read.

</source>
        <translation>上传不完整：%2 组中有 %1 组无法读取。

</translation>
    </message>
    <message>
        <source>Write Group is %1 Index is %2 Data is %3 i is %4</source>
        <translation>写入 组 %1 序号 %2 数值 %3（%4）</translation>
    </message>
    <message>
        <source>The drive refused %1 row(s) of %2; they keep their unwritten values:

</source>
        <translation>变频器拒绝了 %2 中的 %1 行；这些行保留未写入的值：

</translation>
    </message>
    <message>
        <source>Wait until the upload or download ends!</source>
        <translation>请等待上传或下载结束！</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>Save all para to </source>
        <translation>全部参数已保存到 </translation>
    </message>
    <message>
        <source>Load %1 para from </source>
        <translation>已载入 %1 个参数，来自 </translation>
    </message>
    <message>
        <source>Can not read parameters file </source>
        <translation>无法读取参数文件 </translation>
    </message>
    <message>
        <source>Compare with file…</source>
        <translation>与文件比较…</translation>
    </message>
    <message>
        <source>Closing the program drops them.</source>
        <translation>关闭程序会丢弃它们。</translation>
    </message>
    <message>
        <source>Download all changed</source>
        <translation>下载全部修改</translation>
    </message>
    <message>
        <source>Wait until the upload or download ends, then edit the row again.</source>
        <translation>请等待上传或下载结束后再修改该行。</translation>
    </message>
    <message>
        <source>No row waits for a download</source>
        <translation>没有等待下载的行</translation>
    </message>
    <message>
        <source>Writing %1 (%2 of %3)</source>
        <translation>正在写入 %1（%2/%3）</translation>
    </message>
    <message>
        <source>Download of all changed rows: %1 of %2 written and read back</source>
        <translation>下载全部修改：%2 行中 %1 行已写入并读回</translation>
    </message>
    <message numerus="yes">
        <source>, %n refused</source>
        <translation>
            <numerusform>，%n 行被拒绝</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>, %n read back different</source>
        <translation>
            <numerusform>，%n 行读回值不同</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>, read-back refused %n time(s)</source>
        <translation>
            <numerusform>，读回被拒绝 %n 次</numerusform>
        </translation>
    </message>
    <message>
        <source>Unwritten rows</source>
        <translation>未写入的行</translation>
    </message>
    <message numerus="yes">
        <source>%n row(s) are edited or loaded but not written to the drive.</source>
        <translation>
            <numerusform>有 %n 行已修改或载入，但尚未写入变频器。</numerusform>
        </translation>
    </message>
    <message>
        <source>Save: keep them in a data file first.  Discard: drop them.  Cancel: go back.</source>
        <translation>保存：先把它们保存到数据文件。放弃：丢弃它们。取消：返回。</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>%1 already exists.
Replace it?</source>
        <translation>%1 已存在。
要替换它吗？</translation>
    </message>
    <message>
        <source>Can not save %1:
%2</source>
        <translation>无法保存 %1：
%2</translation>
    </message>
    <message>
        <source>Text files (*.txt)</source>
        <translation>文本文件 (*.txt)</translation>
    </message>
    <message>
        <source>Upload parameters first, or open a parameters file</source>
        <translation>请先上传参数，或打开参数文件</translation>
    </message>
    <message>
        <source>Parameters are not reachable over the keypad bus</source>
        <translation>键盘总线无法访问参数</translation>
    </message>
    <message>
        <source>Connect Error!</source>
        <translation>连接错误！</translation>
    </message>
    <message>
        <source>Refused by the drive:</source>
        <translation>变频器拒绝：</translation>
    </message>
    <message>
        <source>Read back with another value:</source>
        <translation>读回值不同：</translation>
    </message>
    <message>
        <source>Download interrupted: %1 of %2 row(s) written</source>
        <translation>下载中断：%2 行中已写入 %1 行</translation>
    </message>
    <message>
        <source>; not written: %1</source>
        <translation>；未写入：%1</translation>
    </message>
    <message>
        <source>; refused: %1</source>
        <translation>；被拒绝：%1</translation>
    </message>
    <message>
        <source>%1 reads back %2, not %3</source>
        <translation>%1 读回 %2，而不是 %3</translation>
    </message>
    <message>
        <source>%1 refused: %2</source>
        <translation>%1 被拒绝：%2</translation>
    </message>
    <message>
        <source>%1: %2 refused: %3</source>
        <translation>%1：%2 被拒绝：%3</translation>
    </message>
    <message>
        <source>%1: not in the catalogue</source>
        <translation>%1：不在参数表中</translation>
    </message>
    <message>
        <source>Upload OK</source>
        <translation>上传成功</translation>
    </message>
    <message>
        <source>Upload incomplete, not read: %1</source>
        <translation>上传不完整，未读取：%1</translation>
    </message>
    <message>
        <source>Download OK</source>
        <translation>下载成功</translation>
    </message>
    <message>
        <source>Download finished, the drive refused %1 row(s): %2</source>
        <translation>下载完成，变频器拒绝了 %1 行：%2</translation>
    </message>
    <message>
        <source>, %1 row(s) never read were not written</source>
        <translation>，%1 行从未读取，未写入</translation>
    </message>
    <message>
        <source> (read-back refused %1 time(s))</source>
        <translation>（读回被拒绝 %1 次）</translation>
    </message>
    <message>
        <source>Watched: read from the drive twice a second</source>
        <translation>监视中：每秒从变频器读取两次</translation>
    </message>
    <message>
        <source>The drive holds %1</source>
        <translation>变频器中的值为 %1</translation>
    </message>
    <message>
        <source>Watch</source>
        <translation>监视</translation>
    </message>
    <message>
        <source>Stop watching</source>
        <translation>停止监视</translation>
    </message>
    <message>
        <source>The series and the drive whose values the window shows</source>
        <translation>窗口所示数值所属的系列和驱动器</translation>
    </message>
    <message>
        <source>Every row is unread: upload to read the values of %1</source>
        <translation>所有行均未读取：上传以读取 %1 的数值</translation>
    </message>
    <message>
        <source>no series</source>
        <translation>无系列</translation>
    </message>
    <message>
        <source>no drive</source>
        <translation>无驱动器</translation>
    </message>
    <message>
        <source>%1 is read-only: the drive only shows it</source>
        <translation>%1 为只读：驱动器仅显示该值</translation>
    </message>
    <message>
        <source>Loading the series %1 drops them.</source>
        <translation>加载系列 %1 将丢弃它们。</translation>
    </message>
    <message>
        <source>Another drive (%1) drops them.</source>
        <translation>换用另一驱动器（%1）将丢弃它们。</translation>
    </message>
    <message>
        <source>No drive series is loaded: choose one in Settings and press OK, then open the file again.</source>
        <translation>未加载驱动器系列：请在设置中选择一个并按确定，然后重新打开文件。</translation>
    </message>
    <message>
        <source>, %1 read-only row(s) not written</source>
        <translation>，%1 个只读行未写入</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Settting</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Monitoring</source>
        <translation>监控</translation>
    </message>
    <message>
        <source>Parameters</source>
        <translation>参数</translation>
    </message>
    <message>
        <source> Scope </source>
        <translation> 示波器 </translation>
    </message>
    <message>
        <source> Help </source>
        <translation> 帮助 </translation>
    </message>
    <message>
        <source>&amp;Window</source>
        <translation>窗口(&amp;W)</translation>
    </message>
    <message>
        <source>&amp;Table Download</source>
        <translation>表格下载(&amp;T)</translation>
    </message>
    <message>
        <source>Communication &amp;Monitor</source>
        <translation>通讯监视(&amp;M)</translation>
    </message>
</context>
<context>
    <name>Notice</name>
    <message numerus="yes">
        <source>… and %n more line(s): see &quot;Show Details...&quot;</source>
        <translation>
            <numerusform>… 另有 %n 行：见“Show Details...”</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ParaCompare</name>
    <message>
        <source>Compare with file</source>
        <translation>与文件比较</translation>
    </message>
    <message>
        <source>Differences only</source>
        <translation>只显示不同项</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Drive</source>
        <translation>变频器</translation>
    </message>
    <message>
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>出厂值</translation>
    </message>
    <message>
        <source>Units</source>
        <translation>单位</translation>
    </message>
    <message>
        <source>Difference</source>
        <translation>差异</translation>
    </message>
    <message>
        <source>Take the file&apos;s values</source>
        <translation>采用文件中的值</translation>
    </message>
    <message>
        <source>They become loaded, not yet written values of the parameter window; &quot;Download parameters&quot; writes them to the drive.</source>
        <translation>这些值成为参数窗口中已载入、尚未写入的值；用“下载参数”把它们写入变频器。</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>differs</source>
        <translation>不同</translation>
    </message>
    <message>
        <source>not read from the drive</source>
        <translation>未从变频器读取</translation>
    </message>
    <message>
        <source>not in the file</source>
        <translation>文件中没有</translation>
    </message>
    <message>
        <source>not in this series</source>
        <translation>本系列中没有</translation>
    </message>
    <message>
        <source>%1: %2 parameters, %3 the same, %4 differ, %5 not read from the drive, %6 not in the file, %7 in the file but not in this series</source>
        <translation>%1：共 %2 个参数，%3 个相同，%4 个不同，%5 个未从变频器读取，%6 个文件中没有，%7 个在文件中但不属于本系列</translation>
    </message>
    <message>
        <source>Wait until the upload or download ends!</source>
        <translation>请等待上传或下载结束！</translation>
    </message>
    <message>
        <source>%1 value(s) taken; %2 row(s) wait for a download</source>
        <translation>已采用 %1 个值；%2 行等待下载</translation>
    </message>
    <message>
        <source>Parameter</source>
        <translation>参数</translation>
    </message>
    <message>
        <source>, %1 read-only not compared</source>
        <translation>，%1 个只读行未比较</translation>
    </message>
</context>
<context>
    <name>PlotWin</name>
    <message>
        <source>KT Scope</source>
        <translation>KT 示波器</translation>
    </message>
    <message>
        <source>Time(seconds)</source>
        <translation>时间(秒)</translation>
    </message>
    <message>
        <source>Load</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>打印</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>导出</translation>
    </message>
    <message>
        <source>Export CSV</source>
        <translation>导出 CSV</translation>
    </message>
    <message>
        <source>Drag</source>
        <translation>拖动</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>复原</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>缩放</translation>
    </message>
    <message>
        <source>Measure</source>
        <translation>测量</translation>
    </message>
    <message>
        <source>Setting</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Set Sampling Time Error</source>
        <translation>设置采样时间出错</translation>
    </message>
    <message>
        <source>Cursor Pos: Press left mouse button in plot region</source>
        <translation>光标位置：在绘图区按下鼠标左键</translation>
    </message>
    <message>
        <source>Please stop scope</source>
        <translation>请先停止示波器</translation>
    </message>
    <message>
        <source>Open </source>
        <translation>打开 </translation>
    </message>
    <message>
        <source> Error</source>
        <translation> 出错</translation>
    </message>
    <message>
        <source> Error: </source>
        <translation> 出错：</translation>
    </message>
    <message>
        <source>Not loaded: </source>
        <translation>未载入：</translation>
    </message>
    <message>
        <source>Can not export %1: choose PDF, SVG or an image format</source>
        <translation>无法导出 %1：请选择 PDF、SVG 或图片格式</translation>
    </message>
    <message>
        <source>Export to %1 failed</source>
        <translation>导出到 %1 失败</translation>
    </message>
    <message>
        <source>Write </source>
        <translation>写入 </translation>
    </message>
    <message>
        <source>Rows per second achieved; samples lost (periods without a row); gaps (more than two periods without a row, drawn as gaps)</source>
        <translation>实际每秒行数；丢失的采样（没有数据行的周期）；间断（超过两个周期没有数据行，画成断开）</translation>
    </message>
    <message>
        <source>Hold</source>
        <translation>冻结</translation>
    </message>
    <message>
        <source>Keep the view still; recording goes on</source>
        <translation>画面保持不动；记录继续</translation>
    </message>
    <message>
        <source>Scope recording</source>
        <translation>示波器记录</translation>
    </message>
    <message>
        <source>%1 s, %2 rows</source>
        <translation>%1 s，%2 行</translation>
    </message>
    <message>
        <source>period %1 ms</source>
        <translation>周期 %1 ms</translation>
    </message>
    <message>
        <source>% of each channel&apos;s range</source>
        <translation>各通道量程的 %</translation>
    </message>
    <message>
        <source>Scope</source>
        <translation>示波器</translation>
    </message>
    <message>
        <source>The recording of %1 rows is not saved; a new run replaces it. Save it first?</source>
        <translation>%1 行的记录尚未保存；新的运行会替换它。先保存吗？</translation>
    </message>
    <message>
        <source>The scope samples over Modbus-RTU or the keypad bus; the link in use is CAN.</source>
        <translation>示波器通过 Modbus-RTU 或键盘总线采样；当前使用的连接是 CAN。</translation>
    </message>
    <message>
        <source>The scope cannot start: %1.</source>
        <translation>示波器无法启动：%1。</translation>
    </message>
    <message>
        <source>Period %1 ms</source>
        <translation>周期 %1 ms</translation>
    </message>
    <message>
        <source> (the line carries no faster; %1 ms was asked)</source>
        <translation>（线路无法更快；要求的是 %1 ms）</translation>
    </message>
    <message>
        <source> · %1 rows/s · %2 lost · %3 gaps</source>
        <translation> · %1 行/秒 · 丢失 %2 · 间断 %3</translation>
    </message>
    <message>
        <source> (longest %1 s)</source>
        <translation>（最长 %1 s）</translation>
    </message>
    <message>
        <source>%1 rows/s</source>
        <translation>%1 行/秒</translation>
    </message>
    <message>
        <source>Link lost: %1. Sampling goes on by itself when the drive answers.</source>
        <translation>连接中断：%1。变频器应答后采样自动继续。</translation>
    </message>
    <message>
        <source>The link changed (%1): the scope run was stopped; what it recorded is kept.</source>
        <translation>连接已更换（%1）：示波器运行已停止；已记录的数据保留。</translation>
    </message>
    <message>
        <source>Still loading %1; %2 was not loaded</source>
        <translation>仍在载入 %1；%2 未载入</translation>
    </message>
    <message>
        <source>Still busy with %1</source>
        <translation>仍在处理 %1</translation>
    </message>
    <message>
        <source>Loading</source>
        <translation>正在载入</translation>
    </message>
    <message>
        <source>Saving</source>
        <translation>正在保存</translation>
    </message>
    <message>
        <source>Writing</source>
        <translation>正在写入</translation>
    </message>
    <message>
        <source>Nothing to save: the scope holds no recording.</source>
        <translation>没有可保存的内容：示波器中没有记录。</translation>
    </message>
    <message>
        <source>%1 is not a scope data file: %2</source>
        <translation>%1 不是示波器数据文件：%2</translation>
    </message>
    <message>
        <source>no line of %1 holds five numbers</source>
        <translation>%1 中没有一行包含五个数</translation>
    </message>
    <message>
        <source>%1 holds no samples</source>
        <translation>%1 中没有采样</translation>
    </message>
    <message>
        <source>Loaded %1 samples from %2</source>
        <translation>已从 %2 载入 %1 个采样</translation>
    </message>
    <message>
        <source>%1 lines with fewer than five numbers were skipped (the first is line %2)</source>
        <translation>跳过了 %1 行少于五个数的行（第一行是第 %2 行）</translation>
    </message>
    <message>
        <source>%1 fields that are not numbers read as 0</source>
        <translation>%1 个不是数字的字段按 0 读取</translation>
    </message>
    <message>
        <source>%1 lines with a value that is not a finite number (nan, inf) were skipped (the first is line %2)</source>
        <translation>跳过了 %1 行含非有限数（nan、inf）的行（第一行是第 %2 行）</translation>
    </message>
    <message>
        <source>the time goes back at line %1 (from %2 s to %3 s), so the curves join rows out of time order</source>
        <translation>时间在第 %1 行倒退（从 %2 s 到 %3 s），曲线会按非时间顺序连接各行</translation>
    </message>
    <message>
        <source>every time is negative (%1 s to %2 s)</source>
        <translation>所有时间都是负数（%1 s 到 %2 s）</translation>
    </message>
    <message>
        <source>Loaded %1 samples from %2; </source>
        <translation>已从 %2 载入 %1 个采样；</translation>
    </message>
    <message>
        <source>Nothing to export: the scope holds no recording.</source>
        <translation>没有可导出的内容：示波器中没有记录。</translation>
    </message>
    <message>
        <source>Measure: left button places cursor A, then B</source>
        <translation>测量：左键先放置光标 A，再放置 B</translation>
    </message>
    <message>
        <source> (nearest sample %1 s away)</source>
        <translation>（最近的采样相距 %1 s）</translation>
    </message>
    <message>
        <source>Load Scope File</source>
        <translation>载入示波器文件</translation>
    </message>
    <message>
        <source>START</source>
        <translation>启动</translation>
    </message>
    <message>
        <source>STOP </source>
        <translation>停止</translation>
    </message>
    <message>
        <source>File: %1 rows</source>
        <translation>文件：%1 行</translation>
    </message>
    <message>
        <source> · %1 rows/s</source>
        <translation> · %1 行/秒</translation>
    </message>
    <message>
        <source> · period %1 ms · %2 gaps</source>
        <translation> · 周期 %1 ms · 间断 %2</translation>
    </message>
    <message>
        <source>Newest %1 s</source>
        <translation>最新 %1 s</translation>
    </message>
    <message>
        <source>The scope is recording (%1 rows so far, not saved); closing the program ends the run. Save the recording first?</source>
        <translation>示波器正在记录（已有 %1 行，尚未保存）；关闭程序会结束运行。先保存记录吗？</translation>
    </message>
    <message>
        <source>The recording of %1 rows is not saved; closing the program drops it. Save it first?</source>
        <translation>%1 行的记录尚未保存；关闭程序会丢弃它。先保存吗？</translation>
    </message>
    <message>
        <source> · %1 gaps</source>
        <translation> · %1 处间断</translation>
    </message>
</context>
<context>
    <name>ScopeLeftCtrlPanel</name>
    <message>
        <source>Simulation model</source>
        <translation>仿真模式</translation>
    </message>
    <message>
        <source>Time/DIV</source>
        <translation>时间/格</translation>
    </message>
    <message>
        <source>Seconds/DIV</source>
        <translation>秒/格</translation>
    </message>
    <message>
        <source>Sampling Rate</source>
        <translation>采样周期</translation>
    </message>
    <message>
        <source>ms</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>YMax:</source>
        <translation>Y 最大：</translation>
    </message>
    <message>
        <source>YMin:</source>
        <translation>Y 最小：</translation>
    </message>
    <message>
        <source>Autoscale</source>
        <translation>自动缩放</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自动</translation>
    </message>
    <message>
        <source>One axis</source>
        <translation>同一坐标</translation>
    </message>
    <message>
        <source>Own scale</source>
        <translation>各自量程</translation>
    </message>
    <message>
        <source>Own band</source>
        <translation>各自分区</translation>
    </message>
    <message>
        <source>One axis: every channel on YMax..YMin.  Own scale: each channel fills the height with its own range.  Own band: each channel in a band of its own.  The legend gives each channel&apos;s range.</source>
        <translation>同一坐标：所有通道使用 YMax..YMin。各自量程：每个通道以自己的量程占满高度。各自分区：每个通道位于自己的分区。图例给出各通道的量程。</translation>
    </message>
    <message>
        <source>Fit the value axis to what the view shows now</source>
        <translation>按当前画面调整数值轴</translation>
    </message>
    <message>
        <source>Fit the value axis on every refresh</source>
        <translation>每次刷新时调整数值轴</translation>
    </message>
</context>
<context>
    <name>ScopeRightCtrlPanel</name>
    <message>
        <source>Enabled</source>
        <translation>启用</translation>
    </message>
    <message>
        <source>Parameter:</source>
        <translation>参数：</translation>
    </message>
    <message>
        <source>  Offset</source>
        <translation>  偏移</translation>
    </message>
    <message>
        <source>  Scaling</source>
        <translation>  比例</translation>
    </message>
    <message>
        <source>CH%1 : Not Configured</source>
        <translation>CH%1 : 未配置</translation>
    </message>
    <message>
        <source>  </source>
        <translation>  </translation>
    </message>
    <message>
        <source>NO</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>请选择变频器系列</source>
        <translation>请选择变频器系列</translation>
    </message>
</context>
<context>
    <name>SysCfg</name>
    <message>
        <source>Setting</source>
        <translation>通讯设置</translation>
    </message>
    <message>
        <source>变频器系列:  </source>
        <translation>变频器系列:  </translation>
    </message>
    <message>
        <source>通讯协议：</source>
        <translation>通讯协议：</translation>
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
        <translation>站点ID:</translation>
    </message>
    <message>
        <source>通信端口:</source>
        <translation>通信端口:</translation>
    </message>
    <message>
        <source>波特率：</source>
        <translation>波特率：</translation>
    </message>
    <message>
        <source>数据格式：</source>
        <translation>数据格式：</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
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
        <translation>提示</translation>
    </message>
    <message>
        <source>Can not find SysCfg file!
</source>
        <translation>找不到 SysCfg 文件！
</translation>
    </message>
    <message>
        <source>Can not read SysCfg file!
</source>
        <translation>无法读取 SysCfg 文件！
</translation>
    </message>
    <message>
        <source>
There is no drive series to choose, so OK stays disabled.</source>
        <translation>
没有可选的变频器系列，因此“确定”不可用。</translation>
    </message>
    <message>
        <source> is incomplete:
</source>
        <translation> 不完整：
</translation>
    </message>
    <message>
        <source>
OK stays disabled until a drive series and a port are chosen.</source>
        <translation>
选定变频器系列和端口之前，“确定”不可用。</translation>
    </message>
    <message>
        <source>No drive series is chosen.</source>
        <translation>未选择变频器系列。</translation>
    </message>
    <message>
        <source>Setting - loading %1.cfg</source>
        <translation>通讯设置 - 正在载入 %1.cfg</translation>
    </message>
    <message>
        <source>ERROR</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>高级</translation>
    </message>
    <message>
        <source>Answer time-out</source>
        <translation>应答超时</translation>
    </message>
    <message>
        <source> ms</source>
        <translation> ms</translation>
    </message>
    <message>
        <source>How long the drive may take to answer; never less than the line needs for the request and its answer</source>
        <translation>变频器应答可用的时间；不少于线路传送请求及其应答所需的时间</translation>
    </message>
    <message>
        <source>Re-sends</source>
        <translation>重发</translation>
    </message>
    <message>
        <source>How often an unanswered request is sent again before the link reports it</source>
        <translation>未应答的请求在连接报告之前重发的次数</translation>
    </message>
    <message>
        <source>Silence before a request</source>
        <translation>请求前的静默</translation>
    </message>
    <message>
        <source>A pause after the drive&apos;s last answer, for drives and converters that need one</source>
        <translation>在变频器最后一次应答之后的停顿，供需要停顿的变频器和转换器使用</translation>
    </message>
    <message>
        <source>Host name or address of the drive&apos;s Modbus TCP server or gateway</source>
        <translation>变频器 Modbus TCP 服务器或网关的主机名或地址</translation>
    </message>
    <message>
        <source>Find drives…</source>
        <translation>查找变频器…</translation>
    </message>
    <message>
        <source>Try every station, rate and format on this port and list the drives that answer</source>
        <translation>在此端口上尝试所有站点、波特率和数据格式，列出应答的变频器</translation>
    </message>
    <message>
        <source>Host:</source>
        <translation>主机：</translation>
    </message>
    <message>
        <source>TCP port:</source>
        <translation>TCP 端口：</translation>
    </message>
    <message>
        <source>Find drives</source>
        <translation>查找变频器</translation>
    </message>
    <message>
        <source>Choose the port the drives are on first.</source>
        <translation>请先选择变频器所在的端口。</translation>
    </message>
    <message>
        <source>interface&apos;s rate</source>
        <translation>接口自身速率</translation>
    </message>
</context>
<context>
    <name>TriggerBar</name>
    <message>
        <source>Trigger</source>
        <translation>触发</translation>
    </message>
    <message>
        <source>Trigger </source>
        <translation>触发 </translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自动</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>正常</translation>
    </message>
    <message>
        <source>Single</source>
        <translation>单次</translation>
    </message>
    <message>
        <source>Auto: the view scrolls with the newest sample.  Normal: the view shows the latest capture around the trigger.  Single: one capture, then the run stops.</source>
        <translation>自动：画面随最新采样滚动。正常：画面显示触发点周围的最新一次捕获。单次：捕获一次后停止运行。</translation>
    </message>
    <message>
        <source> on </source>
        <translation> 通道 </translation>
    </message>
    <message>
        <source>rising</source>
        <translation>上升沿</translation>
    </message>
    <message>
        <source>falling</source>
        <translation>下降沿</translation>
    </message>
    <message>
        <source> through </source>
        <translation> 穿过 </translation>
    </message>
    <message>
        <source>The level in the channel&apos;s shown unit, after its scale and offset</source>
        <translation>电平，以该通道显示的单位计（已乘比例并加偏移）</translation>
    </message>
    <message>
        <source>  Pre-trigger </source>
        <translation>  预触发 </translation>
    </message>
    <message>
        <source>The share of the window before the trigger</source>
        <translation>窗口中位于触发点之前的比例</translation>
    </message>
    <message>
        <source>CH%1 %2 through %3%4</source>
        <translation>CH%1 %2穿过 %3%4</translation>
    </message>
    <message>
        <source>Free running</source>
        <translation>自由运行</translation>
    </message>
    <message>
        <source>Capture %1 at %2 s; waiting for %3</source>
        <translation>第 %1 次捕获于 %2 s；等待 %3</translation>
    </message>
    <message>
        <source>Waiting for %1</source>
        <translation>等待 %1</translation>
    </message>
    <message>
        <source>Triggered at %1 s, capturing</source>
        <translation>已于 %1 s 触发，正在捕获</translation>
    </message>
    <message>
        <source>Held: the capture at %1 s</source>
        <translation>已保持：%1 s 处的捕获</translation>
    </message>
    <message>
        <source> (view held)</source>
        <translation>（画面已冻结）</translation>
    </message>
</context>
<context>
    <name>WorkDir</name>
    <message>
        <source>Working directory for the example</source>
        <translation>示例工作目录</translation>
    </message>
    <message>
        <source>Can not make the directory %1</source>
        <translation>无法创建目录 %1</translation>
    </message>
    <message>
        <source>Can not copy %1 to %2: %3</source>
        <translation>无法将 %1 复制到 %2：%3</translation>
    </message>
    <message>
        <source>it does not exist</source>
        <translation>目录不存在</translation>
    </message>
    <message>
        <source>it is not a directory</source>
        <translation>它不是目录</translation>
    </message>
    <message>
        <source>it can not be entered</source>
        <translation>无法进入该目录</translation>
    </message>
    <message>
        <source>Can not work in %1: %2.</source>
        <translation>无法在 %1 中工作：%2。</translation>
    </message>
    <message>
        <source>There is no SysCfg.cfg in %1, so there are no drive series or ports to offer.

Make a working directory from the installed example?</source>
        <translation>%1 中没有 SysCfg.cfg，因此没有可选的变频器系列和端口。

要用安装的示例建立一个工作目录吗？</translation>
    </message>
</context>
<context>
    <name>basefun</name>
    <message>
        <source>
The program carries on without its run log and tries again with every new line.</source>
        <translation>
程序继续运行，暂不写运行记录，每写一行都会重试。</translation>
    </message>
    <message>
        <source>The run log cannot be written in the folder %1.
%2: %3</source>
        <translation>无法在文件夹 %1 中写入运行日志。
%2：%3</translation>
    </message>
    <message>
        <source>a folder of that name is in the way</source>
        <translation>已有同名文件夹</translation>
    </message>
    <message>
        <source>Run log</source>
        <translation>运行日志</translation>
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
        <translation>读</translation>
    </message>
    <message>
        <source>write</source>
        <translation>写</translation>
    </message>
    <message>
        <source>scope sample</source>
        <translation>示波器采样</translation>
    </message>
    <message>
        <source>function </source>
        <translation>功能 </translation>
    </message>
    <message>
        <source>%1: %2 bytes, expected %3</source>
        <translation>%1：%2 字节，应为 %3</translation>
    </message>
    <message>
        <source>station %1 </source>
        <translation>站号 %1 </translation>
    </message>
    <message>
        <source>read request</source>
        <translation>读请求</translation>
    </message>
    <message>
        <source>read %1 registers at %2</source>
        <translation>读 %2 处的 %1 个寄存器</translation>
    </message>
    <message>
        <source>write request</source>
        <translation>写请求</translation>
    </message>
    <message>
        <source>write request of %1 registers</source>
        <translation>%1 个寄存器的写请求</translation>
    </message>
    <message>
        <source>write %1 registers at %2: %3</source>
        <translation>写 %2 处的 %1 个寄存器：%3</translation>
    </message>
    <message>
        <source>scope request</source>
        <translation>示波器请求</translation>
    </message>
    <message>
        <source>scope request of %1 channels</source>
        <translation>%1 个通道的示波器请求</translation>
    </message>
    <message>
        <source>scope sample #%1, %2 channels %3</source>
        <translation>示波器采样 #%1，%2 个通道 %3</translation>
    </message>
    <message>
        <source>, %1 data bytes</source>
        <translation>，%1 个数据字节</translation>
    </message>
    <message>
        <source>exception reply</source>
        <translation>异常应答</translation>
    </message>
    <message>
        <source>refused %1: %2</source>
        <translation>拒绝%1：%2</translation>
    </message>
    <message>
        <source>read reply: odd byte count %1</source>
        <translation>读应答：字节数 %1 为奇数</translation>
    </message>
    <message>
        <source>read reply</source>
        <translation>读应答</translation>
    </message>
    <message>
        <source>read reply, %1 registers: %2</source>
        <translation>读应答，%1 个寄存器：%2</translation>
    </message>
    <message>
        <source>write reply</source>
        <translation>写应答</translation>
    </message>
    <message>
        <source>wrote %1 registers at %2</source>
        <translation>已写 %2 处的 %1 个寄存器</translation>
    </message>
    <message>
        <source>scope reply</source>
        <translation>示波器应答</translation>
    </message>
    <message>
        <source>scope reply #%1, %2 values: %3</source>
        <translation>示波器应答 #%1，%2 个值：%3</translation>
    </message>
    <message>
        <source> reply, %1 data bytes</source>
        <translation>应答，%1 个数据字节</translation>
    </message>
    <message>
        <source>broken: %1 bytes, too short for a frame</source>
        <translation>残缺：%1 字节，不足一帧</translation>
    </message>
    <message>
        <source>CRC error: frame carries %1, its bytes give %2 (station %3, %4)</source>
        <translation>CRC 错误：帧内为 %1，按字节计算为 %2（站号 %3，%4）</translation>
    </message>
    <message>
        <source>broken: %1 bytes, a display frame is %2 starting 88 0B</source>
        <translation>残缺：%1 字节，显示帧为 %2 字节，以 88 0B 开头</translation>
    </message>
    <message>
        <source>checksum error: frame carries %1, its bytes give %2</source>
        <translation>校验和错误：帧内为 %1，按字节计算为 %2</translation>
    </message>
    <message>
        <source>display %1</source>
        <translation>显示 %1</translation>
    </message>
    <message>
        <source> std </source>
        <translation> 标准 </translation>
    </message>
    <message>
        <source>broken: %1 data bytes for a %2</source>
        <translation>残缺：%2 只有 %1 个数据字节</translation>
    </message>
    <message>
        <source>read %1</source>
        <translation>读 %1</translation>
    </message>
    <message>
        <source>write %1 = %2</source>
        <translation>写 %1 = %2</translation>
    </message>
    <message>
        <source>read reply %1 = %2</source>
        <translation>读应答 %1 = %2</translation>
    </message>
    <message>
        <source>error report</source>
        <translation>错误报告</translation>
    </message>
    <message>
        <source>error report, code %1</source>
        <translation>错误报告，代码 %1</translation>
    </message>
    <message>
        <source>write acknowledgement</source>
        <translation>写确认</translation>
    </message>
    <message>
        <source>write acknowledged %1</source>
        <translation>已确认写入 %1</translation>
    </message>
    <message>
        <source>%1 data bytes, not the drive&apos;s protocol</source>
        <translation>%1 个数据字节，不是变频器的协议</translation>
    </message>
    <message>
        <source> (cut at %1 bytes)</source>
        <translation>（截断于 %1 字节）</translation>
    </message>
    <message>
        <source>display shows no number</source>
        <translation>显示内容不是数字</translation>
    </message>
    <message>
        <source>broken: %1 bytes, too short for an ADU</source>
        <translation>残缺：%1 字节，不足一个 ADU</translation>
    </message>
    <message>
        <source>transaction %1, </source>
        <translation>事务 %1，</translation>
    </message>
    <message>
        <source>not Modbus: protocol identifier %1</source>
        <translation>不是 Modbus：协议标识 %1</translation>
    </message>
    <message>
        <source>broken: its header counts %1 bytes, it carries %2</source>
        <translation>残缺：报头计 %1 字节，实带 %2 字节</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>The language of the texts: en or zh_CN (without it, the system&apos;s).</source>
        <translation>界面语言：en 或 zh_CN（不指定时按系统语言）。</translation>
    </message>
    <message>
        <source>Commissioning and diagnostics of variable-frequency motor drives.</source>
        <translation>变频器调试与诊断工具。</translation>
    </message>
    <message>
        <source>The working directory: SysCfg.cfg, the series catalogues, TableData.txt and the run log SysRecord.txt. Without one, the current directory.</source>
        <translation>工作目录：存放 SysCfg.cfg、各系列参数表、TableData.txt 和运行记录 SysRecord.txt。不指定时为当前目录。</translation>
    </message>
    <message>
        <source>Unknown language %1: en or zh_CN.</source>
        <translation>未知语言 %1：请用 en 或 zh_CN。</translation>
    </message>
</context>
<context>
    <name>modbus</name>
    <message>
        <source>exception</source>
        <translation>异常</translation>
    </message>
    <message>
        <source>illegal function</source>
        <translation>非法功能</translation>
    </message>
    <message>
        <source>illegal data address</source>
        <translation>非法数据地址</translation>
    </message>
    <message>
        <source>illegal data value</source>
        <translation>非法数据值</translation>
    </message>
    <message>
        <source>device failure</source>
        <translation>设备故障</translation>
    </message>
</context>
</TS>
