// glfx 1
// Projected shadows of parts with holes (fences, foliage): like shad2.fx,
// but the texture's alpha cuts the holes out.
shared float4 g_vLight, g_vLightColor, g_vAmbient, g_vCameraPos;
shared float4x4 g_mViewInv;
float4x4 g_mWorld, g_mWorldView, g_mWorldViewProjection, g_mView, g_mViewProjection;
texture tex0;

technique Shadow
{
    pass P0
    {
        Lighting = false;
        TextureFactor = 0x80000000;
        Texture[0] = <tex0>;
        ColorOp[0] = SelectArg1; ColorArg1[0] = TFactor;
        AlphaOp[0] = Modulate; AlphaArg1[0] = Texture; AlphaArg2[0] = TFactor;
        AlphaTestEnable = true; AlphaRef = 8; AlphaFunc = Greater;
        AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
        ZWriteEnable = false;
        DepthBias = -0.0002;
        CullMode = None;
    }
}
