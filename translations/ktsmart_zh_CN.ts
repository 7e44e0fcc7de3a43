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
    <name>ComThread</name>
    <message>
        <source>Could not connect serial port!</source>
        <translation>无法连接串口！</translation>
    </message>
    <message>
        <source>Connection failed</source>
        <translation>连接失败</translation>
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
</TS>
